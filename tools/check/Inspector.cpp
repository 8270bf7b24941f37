/*
 * Turns what the player does during a walk into findings, each filed under the road being walked.
 * Queries, messages, files, pictures, pages and music are reported here as they happen, and a
 * message is explained by the query just before it. Pictures wait until endRoad, when their
 * controls have their final size and visibility; music is decoded on other threads and judged in
 * finish. Each finding passes through add, which asks currentRoad where it belongs and drops it
 * when the road is silent. So a road is begun first, ended while its widgets still stand, and
 * finish comes last, before the publication goes.
 */
#include "Inspector.h"

#include "ErrorReport.h"
#include "Mp3Decoder.h"
#include "PictureDecoder.h"
#include "PictureSlot.h"
#include "PlayerSettings.h"
#include "ResourceStream.h"
#include "ShellService.h"
#include "TextNumber.h"
#include "XmlDocument.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QtConcurrentRun>

#include <algorithm>
#include <cstdlib>

namespace {

// Both values are negative, so add drops findings made under either. They must differ: NoRoad lets
// currentRoad look further, while a detour that answers Silent is obeyed.
constexpr int Silent = -2;
constexpr int NoRoad = -1;

// Window backgrounds are drawn over the whole window; at its design size the picture should match it.
const QSize DesignWindowSize(800, 600);

QString sizeText(QSize size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', bytes % (1024 * 1024) == 0 ? 0 : 1) + u" MiB";
}

// What an author calls the thing a picture is drawn on.
QString authorsName(const QWidget* target)
{
    static const QHash<QString, QString> windows{{u"MainMenuWindow"_qs, u"the main menu"_qs},
                                                 {u"SubMenuWindow"_qs, u"the sub-menu"_qs},
                                                 {u"ContentWindow"_qs, u"the content page"_qs},
                                                 {u"IntroWindow"_qs, u"the intro"_qs},
                                                 {u"OutroWindow"_qs, u"the outro"_qs}};
    // Controls and other windows go by their object name.
    return windows.value(target->objectName(), target->objectName());
}

// What is wrong with a number as the player reads it, when the author clearly meant another: full-width digits
// read as 0, and a unit after the number is dropped. Empty when the text reads as meant or is no number.
QString numberProblem(const QString& text)
{
    // The pattern must match the whole text, so words, lists and numbers with an unlisted unit are
    // left unjudged.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?[0-9]+(?:\\.[0-9]+)?)\\s*(px|pt|em|mm|cm|%|ms|s|像素|磅|号|秒)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // KC normalization turns full-width characters into their ASCII forms, so "１２" matches as 12
    // and a full-width percent sign as %.
    const QString plain = text.normalized(QString::NormalizationForm_KC);
    const QRegularExpressionMatch match = number.match(plain);
    if (!match.hasMatch())
        return {};
    const QString meant = match.captured(1);
    // Both texts go through the player's own conversion and the results are compared, so a
    // spelling such as 1.50 or 007 is no problem in itself. "１２" reads as 0 where 12 was meant,
    // and is reported.
    const QString read = QString::number(textToNumber(text));
    if (read != QString::number(textToNumber(meant)))
        return u"reads as " + read + u", not " + meant + u": write " + meant + u" in ASCII digits";
    if (match.capturedLength(2) > 0)
        return u"reads as " + read + u": the unit " + match.captured(2) + u" is ignored; write the number alone";
    return {};
}

// The compression method of a ZIP file's first file entry, named, when it is neither Deflate nor stored.
QString unusualCompression(const QByteArray& head)
{
    // Reads a little-endian 16-bit number. Past the end of head it gives -1, which no real field
    // can hold, so a cut-off header ends the search below.
    const auto word = [&head](qsizetype at) {
        return at + 2 <= head.size() ? int(uchar(head[at])) | int(uchar(head[at + 1])) << 8 : -1;
    };
    qsizetype at = 0;
    // Each local file header has its method at byte 8, the lengths of name and extra field at 26
    // and 28, and the name itself from byte 30.
    while (head.mid(at, 4) == QByteArrayLiteral("PK\x03\x04")) {
        int method = word(at + 8);
        const int nameLength = word(at + 26);
        const int extraLength = word(at + 28);
        if (nameLength < 0 || extraLength < 0)
            return {};
        const QByteArray name = head.mid(at + 30, nameLength);
        // WinZip AES keeps the real method in its extra field.
        for (qsizetype field = at + 30 + nameLength; method == 99 && field + 4 <= at + 30 + nameLength + extraLength;
             field += 4 + word(field + 2)) {
            if (word(field) == 0x9901)
                method = word(field + 4 + 5);
        }
        if (!name.endsWith('/')) {
            static const QHash<int, QString> names{{9, u"Deflate64"_qs},  {12, u"BZip2"_qs}, {14, u"LZMA"_qs},
                                                   {93, u"Zstandard"_qs}, {95, u"XZ"_qs},    {98, u"PPMd"_qs}};
            if (method == 0 || method == 8)
                return {};
            return names.value(method, u"method "_qs + QString::number(method));
        }
        at += 30 + nameLength + extraLength; // a folder entry holds no data
    }
    return {};
}

// Names with other numbers are different members of a series (主目录2 beside a missing 主目录3) or another
// thing (主目录1 beside a missing 主目录数量), not a typo.
bool sameNumbers(const QString& a, const QString& b)
{
    // Everything but ASCII digits shrinks to a space: 主目录2 becomes "2" and 主目录3 becomes "3", so
    // they differ; 主目录数量 becomes empty and so differs from 主目录1.
    static const QRegularExpression other(QStringLiteral("[^0-9]+"));
    return QString(a).replace(other, u" "_qs).trimmed() == QString(b).replace(other, u" "_qs).trimmed();
}

// Levenshtein distance, for names of a few characters.
int editDistance(const QString& a, const QString& b)
{
    // One row of the usual table is enough: after step i, row[j] is the distance between the first
    // i characters of a and the first j of b.
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The old row[j] is the diagonal neighbour of the next column and must be saved from
            // being overwritten. For 播放按扭 and 播放按钮 one replacement is counted, so the result is 1.
            diagonal = above;
        }
    }
    return row[b.size()];
}

// True when the bytes are valid UTF-8 and not plain ASCII.
bool writtenAsUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // ASCII gives one UTF-16 unit per byte, longer UTF-8 sequences give fewer units than bytes; a
    // text shorter than its bytes therefore holds something beyond ASCII.
    return !utf8.hasError() && text.size() < bytes.size();
}

} // namespace

Inspector::Inspector(const Publication& publication, const PlayerSettings& settings, const XmlDocument& document,
                     CheckResult& result)
    : m_publication(publication), m_settings(settings), m_document(document), m_result(result)
{
}

// Makes the new road the current one, which addRoad alone does not do.
int Inspector::beginRoad(const QString& name, const QString& screen)
{
    m_road = addRoad(name, screen);
    return m_road;
}

// The returned index is the road's identity in pictures, music uses and detours, so roads may be
// appended but not removed or reordered during a walk.
int Inspector::addRoad(const QString& name, const QString& screen)
{
    m_result.roads.append(Road{name, screen, {}});
    return int(m_result.roads.size()) - 1;
}

// Moves the waiting pictures of one window to another road, so they are judged when that road
// ends. Pictures whose target is gone stay where they were.
void Inspector::adoptPictures(const QWidget* window, int road)
{
    for (LoadedPicture& picture : m_pictures) {
        if (picture.target && picture.target->window() == window)
            picture.road = road;
    }
}

void Inspector::beginSilentRoad()
{
    m_road = Silent;
}

// The road of a late judgement comes first, then the detour's, then the one begun last. Late
// judgements need this order, as the walk may have moved on by then.
int Inspector::currentRoad() const
{
    if (m_judgedRoad != NoRoad)
        return m_judgedRoad;
    if (m_detour) {
        if (const int road = m_detour(); road != NoRoad)
            return road;
    }
    return m_road;
}

// The function is asked anew at each call of currentRoad; it answers NoRoad when no detour is
// under way.
void Inspector::setDetour(std::function<int()> detour)
{
    m_detour = std::move(detour);
}

// Judges the pictures loaded on this road and keeps the rest for their own roads. Call it before
// the road's widgets are destroyed: without its target a picture's size cannot be compared.
void Inspector::endRoad(int road)
{
    QList<LoadedPicture> kept;
    for (const LoadedPicture& picture : std::as_const(m_pictures)) {
        if (picture.road == road)
            judgePicture(picture);
        else
            kept.append(picture);
    }
    m_pictures = kept;
}

// Files the finding under the current road, or drops it when that road is silent or unknown.
void Inspector::add(Finding finding)
{
    const int road = currentRoad();
    if (road < 0 || road >= m_result.roads.size())
        return;
    QList<Finding>& findings = m_result.roads[road].findings;
    // A code can rightly repeat on one road; the same file read twice is one problem.
    if (finding.kind != Finding::Kind::Code) {
        for (const Finding& earlier : std::as_const(findings))
            if (earlier.sameAs(finding))
                return;
    }
    findings.append(std::move(finding));
}

void Inspector::queried(const QString& path, const QString& attribute, bool found)
{
    // Found or not, the query is remembered: messageShown and linkOpened look back at it to tell
    // where a message or an address came from.
    m_lastQuery = Query{path, attribute, found};
    if (!found)
        return;
    // Every step of a path that was found is a name the player knows, so judgeSpelling will not
    // take it for a typo of something else.
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts))
        m_knownElements.insert(step);
    judgeNumber(path, attribute);
}

// Looks at the raw text of any value the player found, whether or not it was used as a number;
// numberProblem passes over what does not look like one.
void Inspector::judgeNumber(const QString& path, const QString& attribute)
{
    const std::optional<QString> text = m_document.peek(path, attribute);
    if (!text)
        return;
    const QString problem = numberProblem(*text);
    if (problem.isEmpty())
        return;
    Finding finding;
    finding.kind = Finding::Kind::Number;
    finding.severity = Finding::Severity::Warning;
    finding.node = path;
    finding.attribute = attribute;
    const XmlElementPlace place = m_document.nearestElement(path);
    finding.line = place.line;
    finding.column = place.column;
    finding.message = u"\"" + *text + u"\" " + problem;
    add(finding);
}

// Rewrites a "missing element" finding into a misspelling when a similar, unknown name stands
// where the wanted one should. Without a likely candidate the finding is left as it was.
void Inspector::judgeSpelling(Finding& finding, const XmlElementPlace& nearest)
{
    const QStringList steps = finding.node.split(u'/', Qt::SkipEmptyParts);
    // The number of steps that exist is also the index of the first one that does not. For
    // @1/@2/主目录/主目录3 with nearest @1/@2/主目录 depth is 3, and the wanted name is 主目录3.
    const qsizetype depth = nearest.path.split(u'/', Qt::SkipEmptyParts).size();
    if (depth >= steps.size())
        return;
    const QString wanted = steps[depth];
    // A step that starts with @ is not an element name, so there is nothing to misspell.
    if (wanted.startsWith(u'@'))
        return;
    QString best;
    // The limit is exclusive: names of up to four characters may differ by one edit, longer ones
    // by two. It shrinks with each better match, so among equally close names the first wins.
    int bestDistance = wanted.size() <= 4 ? 2 : 3;
    for (const QString& name : m_document.childElementNames(nearest.path)) {
        // A name the player reads is no typo.
        if (m_knownElements.contains(name) || !sameNumbers(name, wanted))
            continue;
        // The distance is at least the difference in length: long names cost nothing to rule out.
        if (std::abs(name.size() - wanted.size()) >= bestDistance)
            continue;
        const int distance = editDistance(name, wanted);
        if (distance > 0 && distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    if (best.isEmpty())
        return;
    const XmlElementPlace misspelt = m_document.nearestElement(nearest.path + u'/' + best);
    // The error code stays, while the place moves to the misspelt element, where the author has to
    // make the correction.
    finding.kind = Finding::Kind::Spelling;
    finding.node = misspelt.path;
    finding.attribute.clear();
    finding.nearest = misspelt.path;
    finding.line = misspelt.line;
    finding.column = misspelt.column;
    // The wanted name is the key under which listedFindings gathers whatever else follows from
    // this misspelling.
    finding.cause = wanted;
    finding.message = u"<" + best + u"> is no element the player knows; did you mean " + wanted + u"?";
}

// Sorts a message box into one of three findings: an error report with its code, the fatal
// start.sml message, or any other text as it stands.
void Inspector::messageShown(const QString& text, int style, const QString& title)
{
    Finding finding;
    // A report made with an empty code is the fixed part of the text; what follows it in a real
    // report is the code. This holds as long as the code stands last.
    const QString reportPrefix = errorReportText(m_settings.supportContact, QString());
    if (style == 0 && text.startsWith(reportPrefix)) {
        // The report follows the query that failed at once, with nothing between.
        finding.code = text.mid(reportPrefix.size());
        if (m_lastQuery && !m_lastQuery->found) {
            finding.attribute = m_lastQuery->attribute;
            const XmlElementPlace place = locate(finding, m_lastQuery->path);
            // If the nearest element is the queried one, the element exists and the attribute is
            // what failed.
            if (!finding.attribute.isEmpty() && place.path == finding.node)
                finding.message = u"attribute " + finding.attribute + u" missing";
            else if (place.path.isEmpty())
                finding.message = QStringLiteral("element missing");
            else
                finding.message = u"element missing; nearest is <" + place.name + u"> " + place.path;
            // A spelling can be judged only below an element that exists; with no nearest element
            // there are no children to compare.
            if (place.path != finding.node && !place.path.isEmpty())
                judgeSpelling(finding, place);
        } else {
            finding.message = QStringLiteral("reported");
        }
    } else if (style == 16 && title == u"错误") {
        // The one fatal message: start.sml does not load and the player ends.
        const XmlLoadFailure& failure = m_document.loadFailure();
        finding.kind = Finding::Kind::StartFile;
        finding.file = QStringLiteral("start.sml");
        finding.line = failure.line;
        finding.column = failure.column;
        finding.message = u"the player shows \"" + text + u"\" and ends: " + failure.reason;
    } else {
        finding.message = u"message \"" + text + u'"';
    }
    // The query is used up here, so a later message without a query of its own is not blamed on
    // it.
    m_lastQuery.reset();
    add(finding);
}

// Remembers how a name was resolved, so that resourceAt judges the same resource instead of
// searching again.
void Inspector::resolved(const Resource& resource)
{
    m_resources.insert(resource.path.text(), resource);
}

Resource Inspector::resourceAt(const PublicationPath& path) const
{
    const auto found = m_resources.constFind(path.text());
    return found != m_resources.cend() ? *found : m_publication.find(path);
}

// Reads a single byte as proof. An empty file has none to give and counts as readable here;
// fileProblem reports it as empty before asking.
bool Inspector::readable(const Resource& resource) const
{
    return resource.kind == ResourceKind::File &&
           (resource.size == 0 || !m_publication.readHead(resource, 1).isEmpty());
}

Finding Inspector::fileFinding(Finding::Kind kind, Finding::Severity severity, const Resource& resource,
                               const QString& message) const
{
    Finding finding;
    finding.kind = kind;
    finding.severity = severity;
    finding.file = resource.path.text();
    finding.message = message;
    return finding;
}

// Each call adds a read, but a path adds to the distinct files only the first time: two reads of
// one page make filesRead 2 and distinctFiles 1.
void Inspector::countRead(const Resource& resource)
{
    ++m_result.filesRead;
    const QString key = resource.path.text();
    if (!m_filesSeen.contains(key)) {
        m_filesSeen.insert(key);
        ++m_result.distinctFiles;
    }
}

// Returns true after filing an error, so callers stop or skip the name check. The tests run from
// missing to unreadable, and the first that applies gives the message. With counted set, a file
// without a problem is also counted as read.
bool Inspector::fileProblem(const Resource& resource, bool counted)
{
    QString problem;
    Finding::Kind kind = Finding::Kind::UnreadableFile;
    if (resource.kind == ResourceKind::Missing) {
        kind = Finding::Kind::MissingFile;
        problem = QStringLiteral("missing");
    } else if (resource.kind != ResourceKind::File) {
        problem = QStringLiteral("not a regular file");
    } else if (resource.size == 0) {
        problem = QStringLiteral("empty file");
    } else if (!readable(resource)) {
        problem = QStringLiteral("cannot be read");
    }
    if (problem.isEmpty()) {
        if (counted)
            countRead(resource);
        return false;
    }
    add(fileFinding(kind, Finding::Severity::Error, resource, problem));
    return true;
}

void Inspector::judgeName(const Resource& resource)
{
    if (resource.match == ResourceMatch::IgnoringCase) {
        // The stored name and the folder it stands in, as a reader would look for it.
        const QStringList stored = resource.foundText().split(u'/');
        // The folder is shown too, since the difference in case may lie there: a stored
        // a/JPG/x.jpg is shown as JPG/x.jpg.
        const QString onDisk = stored.size() > 1 ? stored.mid(stored.size() - 2).join(u'/') : stored.constLast();
        add(fileFinding(Finding::Kind::Name, Finding::Severity::Warning, resource,
                        u"found only by ignoring case (on disk " + onDisk +
                            u"); systems that match names exactly will not find it"));
    } else if (resource.match == ResourceMatch::GbkBytes) {
        add(fileFinding(Finding::Kind::Name, Finding::Severity::Warning, resource,
                        QStringLiteral("found only through its name in GBK bytes; rename it to UTF-8 (convmv -f gbk "
                                       "-t utf8)")));
    }
}

// Notes the picture for endRoad. The read is counted even on a silent road, where the picture
// itself is not kept.
void Inspector::pictureLoaded(QWidget* target, const Resource& resource, const PictureSlot& picture)
{
    // The rule the picture's own reading applies.
    const bool canRead = resource.size <= MaxPictureFileBytes && readable(resource);
    if (canRead)
        countRead(resource);
    const int road = currentRoad();
    if (road < 0)
        return;
    // Judged when the road ends: only then are the controls placed and shown as the reader sees them.
    m_pictures.append(LoadedPicture{road, target, target && target->isWindow(), resource, canRead,
                                    !picture.pixmap().isNull(), picture.naturalSize()});
}

void Inspector::judgePicture(const LoadedPicture& picture)
{
    QWidget* target = picture.target.data();
    // A control the reader never sees cannot show a wrong picture.
    if (target && !picture.isWindow && !target->isVisibleTo(target->window()))
        return;
    // The picture belongs to the road it was loaded on, which need not be the current one. The
    // guard takes the override back on each way out.
    m_judgedRoad = picture.road;
    const auto restore = qScopeGuard([this] { m_judgedRoad = NoRoad; });

    if (fileProblem(picture.resource, false))
        return;
    judgeName(picture.resource);
    // The file exists and is not empty at this point, so either its size is over the limit or its
    // bytes could not be read when it was loaded.
    if (!picture.readable) {
        const qint64 size = picture.resource.size;
        add(fileFinding(Finding::Kind::UnreadableFile, Finding::Severity::Error, picture.resource,
                        size > MaxPictureFileBytes
                            ? u"too large to read: the file is " + megabytes(size) +
                                  u", the player reads pictures of up to " + megabytes(MaxPictureFileBytes)
                            : QStringLiteral("cannot be read")));
        return;
    }
    if (!picture.decoded) {
        add(fileFinding(Finding::Kind::Picture, Finding::Severity::Error, picture.resource,
                        QStringLiteral("does not decode as a picture")));
        return;
    }
    if (!target)
        return;
    const QSize shown = target->size();
    // A window over the whole screen has no one right size.
    if (picture.isWindow && shown != DesignWindowSize)
        return;
    if (picture.size != shown) {
        Finding finding = fileFinding(Finding::Kind::PictureSize, Finding::Severity::Warning, picture.resource,
                                      u"picture is " + sizeText(picture.size) + u" but " + authorsName(target) +
                                          u" is " + sizeText(shown) + u": it is drawn stretched");
        // The control's name lets listedFindings fold this under a misspelling of that same
        // element; a window background has no such name to give.
        if (!picture.isWindow)
            finding.control = target->objectName();
        add(finding);
    }
}

// Judges the file first and then what opening it gave. A missing page gets the file finding alone;
// any other failure also gets one that tells why the text does not open.
void Inspector::pageRead(const Resource& page, PageFileStatus status, const QString& text)
{
    if (status == PageFileStatus::Missing) {
        fileProblem(page, false);
        return;
    }
    if (!fileProblem(page, true))
        judgeName(page);
    if (status == PageFileStatus::Ok) {
        if (text.trimmed().isEmpty())
            add(fileFinding(Finding::Kind::Page, Finding::Severity::Warning, page,
                            QStringLiteral("the page text is empty: the column shows nothing")));
        return;
    }
    // The method is looked up for damaged archives alone, where an unusual one may be the reason.
    // The first 64 KiB are searched for the first entry that is not a folder.
    const QString method =
        status == PageFileStatus::Damaged ? unusualCompression(m_publication.readHead(page, 64 * 1024)) : QString();
    if (!method.isEmpty()) {
        add(fileFinding(Finding::Kind::Page, Finding::Severity::Error, page,
                        u"page text does not open: it is compressed with " + method +
                            u", which the player does not read; pack it again with Deflate (7-Zip's default, "
                            "-mm=Deflate)"));
        return;
    }
    add(fileFinding(Finding::Kind::Page, Finding::Severity::Error, page,
                    u"page text does not open: " + pageFileStatusText(status)));
}

void Inspector::musicStarted(const PublicationPath& name)
{
    const Resource resource = resourceAt(name);
    if (fileProblem(resource, false))
        return;
    judgeName(resource);
    const QString key = resource.path.text();
    if (!m_musicDecodes.contains(key)) {
        // The player's own decoder, once per file though every visit plays it again; the files are judged
        // beside the walk, which does not wait for them.
        countRead(resource);
        // The task takes the publication by reference and its own copy of the resource, but not
        // this, so it shares none of the inspector's changing state with the walk.
        const Publication& publication = m_publication;
        m_musicDecodes.insert(key, QtConcurrent::run([&publication, resource] {
                                  Mp3Decoder decoder;
                                  return decoder.openStream(publication.stream(resource));
                              }));
    }
    // The result may come much later, so the road is noted now; one decode can serve uses on many
    // roads.
    m_musicUses.append({currentRoad(), resource});
}

// Call it once the walk is over and before the result is read: music that does not decode is
// missing from the roads until then.
void Inspector::finish()
{
    // Every decode reads from the publication, which may go once this returns.
    for (QFuture<bool>& decode : m_musicDecodes)
        decode.waitForFinished();
    for (const auto& [road, resource] : std::as_const(m_musicUses)) {
        // Uses on a silent road carry a negative index and are skipped; the rest ask for the one
        // result shared by their file.
        if (road < 0 || m_musicDecodes.value(resource.path.text()).result())
            continue;
        m_judgedRoad = road;
        add(fileFinding(Finding::Kind::Music, Finding::Severity::Error, resource,
                        QStringLiteral("does not decode as MP3: the music stays silent")));
        m_judgedRoad = NoRoad;
    }
    // With the uses gone, a second call does not file the same music again.
    m_musicUses.clear();
}

// Checks the file and its name without counting a read.
void Inspector::fileOpened(const PublicationPath& path)
{
    const Resource resource = resourceAt(path);
    if (!fileProblem(resource, false))
        judgeName(resource);
}

void Inspector::animationShown(const PublicationPath& path)
{
    fileOpened(path);
}

// The query that found the address came just before, so its element is where the author has to
// look. Without such a query the finding has no place.
void Inspector::linkOpened(const QString& address)
{
    if (isWebAddress(address))
        return;
    Finding finding;
    finding.kind = Finding::Kind::Link;
    finding.severity = Finding::Severity::Warning;
    if (m_lastQuery && m_lastQuery->found)
        locate(finding, m_lastQuery->path);
    finding.message = u"address \"" + address + u"\" is not an http or https address: nothing opens";
    add(finding);
}

// Must come before judgeEncoding, which reads the bytes of the resource kept here.
void Inspector::startFileRead(const PublicationPath& path)
{
    m_startFile = resourceAt(path);
    if (!fileProblem(m_startFile, true))
        judgeName(m_startFile);
}

// Can file two findings: a file whose encoding was guessed and which holds invalid bytes gets an
// error for the bytes and then a warning for the missing declaration.
void Inspector::judgeEncoding()
{
    const XmlDecoding& decoding = m_document.decoding();
    if (decoding.encoding.isEmpty())
        return;
    Finding finding;
    finding.kind = Finding::Kind::Encoding;
    finding.file = QStringLiteral("start.sml");
    // UTF-8 bytes mostly decode as GB18030 too, into other characters: the bytes tell.
    if (decoding.source == XmlDecoding::Source::Declaration && decoding.encoding == u"GB18030" &&
        writtenAsUtf8(m_publication.read(m_startFile, XmlDocument::MaxFileBytes))) {
        finding.line = 1;
        finding.message = u"declared as " + decoding.declared +
                          u" but written as UTF-8: declare encoding=\"UTF-8\" in its first line, or save it as GBK";
        add(finding);
    } else if (decoding.firstInvalidLine > 0) {
        finding.line = decoding.firstInvalidLine;
        finding.message = u"bytes that are not valid " + decoding.encoding + u" (first on line " +
                          QString::number(decoding.firstInvalidLine) + u"); they read as �";
        add(finding);
    }
    if (decoding.source == XmlDecoding::Source::Guess && decoding.encoding != u"UTF-8") {
        // The same finding is used again, so severity, line and message are all set anew; the copy
        // added above is not touched.
        finding.severity = Finding::Severity::Warning;
        finding.line = 1;
        finding.message = QStringLiteral("no encoding declared; read as GBK because it is not UTF-8. Begin it with "
                                         "<?xml version=\"1.0\" encoding=\"GBK\"?>");
        add(finding);
    }
}

// Fills in where the finding belongs and returns the place, so that a caller can word its message
// by how much of the path exists.
XmlElementPlace Inspector::locate(Finding& finding, const QString& node) const
{
    finding.node = node;
    const XmlElementPlace place = m_document.nearestElement(node);
    finding.nearest = place.path;
    finding.line = place.line;
    finding.column = place.column;
    return place;
}

// Files the warning without testing anything: the caller has already found that the control cannot
// be pressed.
void Inspector::cannotBePressed(const QString& element, const QString& control)
{
    Finding finding;
    finding.kind = Finding::Kind::Reach;
    finding.severity = Finding::Severity::Warning;
    finding.control = control;
    locate(finding, element);
    finding.message = control + u" cannot be pressed: its 宽 or 高 leaves it no size, or 左 and 顶 put it wholly "
                                u"outside the 800 × 600 window; readers, find and export cannot go where it leads";
    add(finding);
}

// Gathers all elements with blank text into one warning, placed at the first of them. Elements
// whose text cannot be got are left out, as they are not blank but absent.
void Inspector::judgeTitles(const QStringList& elements, const QString& fallback, const QString& example)
{
    QStringList untitled;
    for (const QString& element : elements) {
        QString text;
        if (m_document.getText(element, text) && text.trimmed().isEmpty())
            untitled.append(element);
    }
    if (untitled.isEmpty())
        return;
    Finding finding;
    finding.kind = Finding::Kind::Title;
    finding.severity = Finding::Severity::Warning;
    locate(finding, untitled.constFirst());
    QStringList names;
    // The last step of the path is the element's own name, so @1/@2/主目录/主目录3 is listed as 主目录3.
    for (const QString& element : std::as_const(untitled))
        names.append(element.section(u'/', -1));
    const QString first = names.constFirst();
    finding.message = u"no text in " + names.join(u", ") + u": a screen reader says only \"" + fallback +
                      u"\"; give each the words its picture shows, e.g. <" + first + u" ...>" + example + u"</" +
                      first + u'>';
    add(finding);
}
