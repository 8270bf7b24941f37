#include "Inspector.h"

#include "ErrorReport.h"
#include "Mp3Decoder.h"
#include "PictureDecoder.h"
#include "PictureSlot.h"
#include "PlayerSettings.h"
#include "ShellService.h"
#include "XmlDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtConcurrentRun>

namespace {

constexpr int Silent = -2;
constexpr int NoRoad = -1;

// Window backgrounds are drawn over the whole window; at its design size the picture should match it.
const QSize DesignWindowSize(800, 600);

// readWholeFile's limit: a larger picture reads as nothing.

QString sizeText(QSize size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

} // namespace

Inspector::Inspector(const PlayerSettings& settings, const XmlDocument& document, CheckResult& result)
    : m_settings(settings), m_document(document), m_result(result)
{
}

int Inspector::beginRoad(const QString& name, const QString& screen)
{
    m_road = addRoad(name, screen);
    return m_road;
}

int Inspector::addRoad(const QString& name, const QString& screen)
{
    m_result.roads.append(Road{name, screen, {}});
    return int(m_result.roads.size()) - 1;
}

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

void Inspector::setDetour(std::function<int()> detour)
{
    m_detour = std::move(detour);
}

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
    m_lastQuery = Query{path, attribute, found};
}

void Inspector::messageShown(const QString& text, int style, const QString& title)
{
    Finding finding;
    const QString reportPrefix = errorReportText(m_settings.supportContact, QString());
    if (style == 0 && text.startsWith(reportPrefix)) {
        // The report follows the query that failed at once, with nothing between.
        finding.code = text.mid(reportPrefix.size());
        if (m_lastQuery && !m_lastQuery->found) {
            finding.node = m_lastQuery->path;
            finding.attribute = m_lastQuery->attribute;
            const XmlElementPlace place = m_document.nearestElement(finding.node);
            finding.nearest = place.path;
            finding.line = place.line;
            finding.column = place.column;
            if (!finding.attribute.isEmpty() && place.path == finding.node)
                finding.message = u"attribute " + finding.attribute + u" missing";
            else if (place.path.isEmpty())
                finding.message = QStringLiteral("element missing");
            else
                finding.message = u"element missing; nearest is <" + place.name + u"> " + place.path;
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
    m_lastQuery.reset();
    add(finding);
}

void Inspector::resolved(const QString& relative, const QString& path, ResourceMatch match)
{
    m_resolutions.insert(path, Resolution{relative, match});
}

QString Inspector::relativeName(const QString& path) const
{
    const auto found = m_resolutions.constFind(path);
    if (found == m_resolutions.cend())
        return QFileInfo(path).fileName();
    QString name = found->relative;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

Finding Inspector::fileFinding(Finding::Kind kind, Finding::Severity severity, const QString& path,
                               const QString& message) const
{
    Finding finding;
    finding.kind = kind;
    finding.severity = severity;
    finding.file = relativeName(path);
    finding.message = message;
    return finding;
}

void Inspector::countRead(const QString& path)
{
    ++m_result.filesRead;
    if (!m_filesSeen.contains(path)) {
        m_filesSeen.insert(path);
        ++m_result.distinctFiles;
    }
}

bool Inspector::fileProblem(const QString& path, bool counted)
{
    const QFileInfo info(path);
    QString problem;
    Finding::Kind kind = Finding::Kind::UnreadableFile;
    if (!info.exists()) {
        kind = Finding::Kind::MissingFile;
        problem = QStringLiteral("missing");
    } else if (!info.isFile()) {
        problem = QStringLiteral("not a regular file");
    } else if (info.size() == 0) {
        problem = QStringLiteral("empty file");
    } else if (!info.isReadable()) {
        problem = QStringLiteral("cannot be read");
    }
    if (problem.isEmpty()) {
        if (counted)
            countRead(path);
        return false;
    }
    add(fileFinding(kind, Finding::Severity::Error, path, problem));
    return true;
}

void Inspector::judgeName(const QString& path)
{
    const auto found = m_resolutions.constFind(path);
    if (found == m_resolutions.cend())
        return;
    if (found->match == ResourceMatch::IgnoringCase) {
        const QString onDisk = QDir(QFileInfo(path).absolutePath()).dirName() + u'/' + QFileInfo(path).fileName();
        add(fileFinding(Finding::Kind::Name, Finding::Severity::Warning, path,
                        u"found only by ignoring case (on disk " + onDisk +
                            u"); systems that match names exactly will not find it"));
    } else if (found->match == ResourceMatch::GbkBytes) {
        add(fileFinding(Finding::Kind::Name, Finding::Severity::Warning, path,
                        QStringLiteral("found only through its name in GBK bytes; rename it to UTF-8 (convmv -f gbk "
                                       "-t utf8)")));
    }
}

void Inspector::pictureLoaded(QWidget* target, const QString& path, const PictureSlot& picture)
{
    // The rule the picture's own reading applies.
    const QFileInfo file(path);
    const bool readable = file.isFile() && file.isReadable() && file.size() <= MaxPictureFileBytes;
    if (readable)
        countRead(path);
    const int road = currentRoad();
    if (road < 0)
        return;
    // Judged when the road ends: only then are the controls placed and shown as the reader sees them.
    m_pictures.append(LoadedPicture{road, target, target && target->isWindow(), path, readable,
                                    !picture.pixmap().isNull(), picture.naturalSize()});
}

void Inspector::judgePicture(const LoadedPicture& picture)
{
    QWidget* target = picture.target.data();
    // A control the reader never sees cannot show a wrong picture.
    if (target && !picture.isWindow && !target->isVisibleTo(target->window()))
        return;
    m_judgedRoad = picture.road;
    const auto restore = qScopeGuard([this] { m_judgedRoad = NoRoad; });

    if (fileProblem(picture.path, false))
        return;
    judgeName(picture.path);
    if (!picture.readable) {
        add(fileFinding(Finding::Kind::UnreadableFile, Finding::Severity::Error, picture.path,
                        QFileInfo(picture.path).size() > MaxPictureFileBytes ? QStringLiteral("too large to read")
                                                                             : QStringLiteral("cannot be read")));
        return;
    }
    if (!picture.decoded) {
        add(fileFinding(Finding::Kind::Picture, Finding::Severity::Error, picture.path,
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
        add(fileFinding(Finding::Kind::PictureSize, Finding::Severity::Warning, picture.path,
                        u"picture is " + sizeText(picture.size) + u" but " + target->objectName() + u" is " +
                            sizeText(shown) + u": it is drawn stretched"));
    }
}

void Inspector::pageRead(const QString& path, PageFileStatus status)
{
    if (status == PageFileStatus::Missing) {
        fileProblem(path, false);
        return;
    }
    if (!fileProblem(path, true))
        judgeName(path);
    if (status != PageFileStatus::Ok)
        add(fileFinding(Finding::Kind::Page, Finding::Severity::Error, path,
                        u"page text does not open: " + pageFileStatusText(status)));
}

void Inspector::musicStarted(const QString& path)
{
    if (fileProblem(path, false))
        return;
    judgeName(path);
    if (!m_musicDecodes.contains(path)) {
        // The player's own decoder, once per file though every visit plays it again; the files are judged
        // beside the walk, which does not wait for them.
        countRead(path);
        m_musicDecodes.insert(path, QtConcurrent::run([path] {
                                  Mp3Decoder decoder;
                                  return decoder.open(path);
                              }));
    }
    m_musicUses.append({currentRoad(), path});
}

void Inspector::finish()
{
    for (const auto& [road, path] : std::as_const(m_musicUses)) {
        if (road < 0 || m_musicDecodes.value(path).result())
            continue;
        m_judgedRoad = road;
        add(fileFinding(Finding::Kind::Music, Finding::Severity::Error, path,
                        QStringLiteral("does not decode as MP3: the music stays silent")));
        m_judgedRoad = NoRoad;
    }
    m_musicUses.clear();
}

void Inspector::fileOpened(const QString& path)
{
    if (!fileProblem(path, false))
        judgeName(path);
}

void Inspector::animationShown(const QString& path)
{
    if (!fileProblem(path, false))
        judgeName(path);
}

void Inspector::linkOpened(const QString& address)
{
    if (isWebAddress(address))
        return;
    Finding finding;
    finding.kind = Finding::Kind::Link;
    finding.severity = Finding::Severity::Warning;
    if (m_lastQuery && m_lastQuery->found) {
        finding.node = m_lastQuery->path;
        const XmlElementPlace place = m_document.nearestElement(finding.node);
        finding.nearest = place.path;
        finding.line = place.line;
        finding.column = place.column;
    }
    finding.message = u"address \"" + address + u"\" is not an http or https address: nothing opens";
    add(finding);
}

void Inspector::startFileRead(const QString& path)
{
    if (!fileProblem(path, true))
        judgeName(path);
}

void Inspector::judgeEncoding()
{
    const XmlDecoding& decoding = m_document.decoding();
    if (decoding.encoding.isEmpty())
        return;
    Finding finding;
    finding.kind = Finding::Kind::Encoding;
    finding.file = QStringLiteral("start.sml");
    if (decoding.firstInvalidLine > 0) {
        finding.line = decoding.firstInvalidLine;
        finding.message = u"bytes that are not valid " + decoding.encoding + u" (first on line " +
                          QString::number(decoding.firstInvalidLine) + u"); they read as �";
        add(finding);
    }
    if (decoding.source == XmlDecoding::Source::Guess && decoding.encoding != u"UTF-8") {
        finding.severity = Finding::Severity::Warning;
        finding.line = 1;
        finding.message = QStringLiteral("no encoding declared; read as GBK because it is not UTF-8. Begin it with "
                                         "<?xml version=\"1.0\" encoding=\"GBK\"?>");
        add(finding);
    }
}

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
    finding.node = untitled.constFirst();
    const XmlElementPlace place = m_document.nearestElement(finding.node);
    finding.nearest = place.path;
    finding.line = place.line;
    finding.column = place.column;
    QStringList names;
    for (const QString& element : std::as_const(untitled))
        names.append(element.section(u'/', -1));
    const QString first = names.constFirst();
    finding.message = u"no text in " + names.join(u", ") + u": a screen reader says only \"" + fallback +
                      u"\"; give each the words its picture shows, e.g. <" + first + u" ...>" + example + u"</" +
                      first + u'>';
    add(finding);
}
