/*
 * Runs the export tool as a separate process and examines the EPUB it writes, its exit code and
 * its error lines. Tests that alter the publication work on a copy in a temporary folder, then
 * export it and unpack the book into a list of entries, which the XML helpers search for pages,
 * links, text and audio. Expected pages and columns are worked out from the file names of the
 * sample itself. Folder digests taken before and after a run show whether the tool changed its
 * input, and EPUBCheck gives a final verdict on finished books.
 */
#include "FolderCopy.h"
#include "ImageMaker.h"
#include "PageText.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

#include <functional>

using Breakage = std::function<void(const QString& folder)>;
// Lets a test data column carry a Breakage. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Breakage)

namespace {

// The path comes from the build as a string literal. The tests only read this folder and must keep
// doing so, since they all share it and take their expected values from it.
const QString Sample = QStringLiteral(FOLIO_SAMPLE_DIR);

// An exit code of -1 stands for a tool that did not start, did not finish in time or crashed. The
// tests expect 0, 1 or 2, so -1 fails them.
struct Run {
    int exitCode = -1;
    QString errors;
};

Run exportBook(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(FOLIO_EXPORT_TOOL), arguments);
    Run run;
    // False when the tool could not start or is still running after five minutes. The untouched
    // Run is returned then, and the QProcess destructor kills a process that is still alive.
    if (!process.waitForFinished(300000))
        return run;
    // After a crash the exit code of QProcess has no meaning, so it is not passed on.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The entries of a ZIP archive in their order, with their bytes and whether they were stored uncompressed.
struct Entry {
    QString name;
    QByteArray bytes;
    bool stored = false;
};

// Gives an empty list when the archive does not open. The order of the entries is kept because the
// tests check it: the first entry is special, and two books are compared position by position.
QList<Entry> unpack(const QString& path)
{
    QList<Entry> entries;
    int error = 0;
    // ZIP_CHECKCONS makes libzip apply stricter consistency checks on opening, so an archive whose
    // headers disagree is refused here instead of being read leniently.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        Entry entry{QString::fromUtf8(stat.name), QByteArray(qsizetype(stat.size), '\0'),
                    stat.comp_method == ZIP_CM_STORE};
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // A short or failed read swaps the content for a marker text. The entry keeps its name and
        // place in the list, while a comparison with its expected bytes fails.
        if (!file || zip_fread(file, entry.bytes.data(), stat.size) != zip_int64_t(stat.size))
            entry.bytes = "unreadable entry";
        if (file)
            zip_fclose(file);
        entries.append(entry);
    }
    zip_close(archive);
    return entries;
}

// A missing entry and an empty one both give an empty array; hasEntry tells them apart.
QByteArray entryBytes(const QList<Entry>& entries, const QString& name)
{
    for (const Entry& entry : entries) {
        if (entry.name == name)
            return entry.bytes;
    }
    return {};
}

bool hasEntry(const QList<Entry>& entries, const QString& name)
{
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.name == name; });
}

// A parse failure is logged with the name of the entry and does not end the test by itself. It is
// left to the comparisons of the callers to fail.
QDomDocument xmlEntry(const QList<Entry>& entries, const QString& name)
{
    QDomDocument document;
    // The second argument turns on namespace processing, which splits off prefixes: a search for
    // "title" then finds an element written as dc:title.
    const bool parsed = bool(document.setContent(entryBytes(entries, name), true));
    if (!parsed)
        qWarning("%s is not well-formed XML", qPrintable(name));
    return document;
}

// Copies the matches, in document order, into a plain list. Callers can then use value(0), which
// gives a null element with empty text when nothing matches.
QList<QDomElement> elements(const QDomDocument& document, const QString& tag)
{
    QList<QDomElement> found;
    const QDomNodeList nodes = document.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i)
        found.append(nodes.at(i).toElement());
    return found;
}

// The columns of a page document: id → (text, audio source).
struct ColumnSeen {
    QString text;
    QString audio;
    bool hasText = false;
};

// Maps the id of each section, such as "column-2", to the first div and first audio inside it. A
// page that is not in the book gives an empty map, and looking up an absent column with value()
// gives a ColumnSeen without text or audio.
QMap<QString, ColumnSeen> columnsOf(const QList<Entry>& entries, const QString& page)
{
    QMap<QString, ColumnSeen> columns;
    for (const QDomElement& section : elements(xmlEntry(entries, u"EPUB/pages/" + page + u".xhtml"), u"section"_qs)) {
        ColumnSeen seen;
        const QDomNodeList divs = section.elementsByTagName(QStringLiteral("div"));
        // hasText keeps a column whose div is empty apart from a column that has no div at all;
        // the text alone would be the same for both.
        if (!divs.isEmpty()) {
            seen.hasText = true;
            // text() joins the text of all nested elements, so markup inside the div does not
            // matter to the comparison.
            seen.text = divs.at(0).toElement().text();
        }
        const QDomNodeList audios = section.elementsByTagName(QStringLiteral("audio"));
        if (!audios.isEmpty())
            seen.audio = audios.at(0).toElement().attribute(QStringLiteral("src"));
        columns.insert(section.attribute(QStringLiteral("id")), seen);
    }
    return columns;
}

// Every link of the navigation document, in order.
QStringList navigationLinks(const QList<Entry>& entries)
{
    QStringList links;
    for (const QDomElement& link : elements(xmlEntry(entries, u"EPUB/nav.xhtml"_qs), u"a"_qs))
        links.append(link.attribute(QStringLiteral("href")));
    return links;
}

// The page files of the sample for the pages and columns that remain, as "MM-SS-C".
QStringList pageFiles(const QString& folder)
{
    QStringList names;
    // Callers cut these names by position: "01-02-3.cug" becomes "01-02-3", whose left 5
    // characters are the page "01-02" and whose last is the column "3". Sorting by name keeps the
    // columns of a page together, which the expected navigation links depend on.
    for (const QString& name : QDir(folder + u"/cug").entryList({u"*.cug"_qs}, QDir::Files, QDir::Name))
        names.append(name.chopped(4));
    return names;
}

// Returns a change to be made later, once the publication has been copied; the strings are
// captured by value because they must outlive this call. Every occurrence is replaced. The check
// for the old text stops a changed sample from turning the edit into a silent no-op.
Breakage edit(const QString& from, const QString& to)
{
    return [from, to](const QString& folder) {
        QString text = readStartSml(folder);
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(from, to);
        writeStartSml(folder, text);
    };
}

// The path is relative to the publication folder. Removing a file that is not there fails the
// test, so the case cannot run on an unbroken copy.
Breakage removeFile(const QString& relative)
{
    return [relative](const QString& folder) { QVERIFY(QFile::remove(folder + u'/' + relative)); };
}

// brokenCopies calls its breakage without asking whether there is one, and calling an empty
// std::function throws.
Breakage noBreakage()
{
    return [](const QString&) {};
}

// EPUBCheck's verdict: empty when it finds no error and no warning.
QString epubCheck(const QString& book)
{
    // The Debian package installs a bare jar; not every machine runs jars directly.
    const QString jar = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("epubcheck"))).canonicalFilePath();
    // A missing checker is returned as a verdict like any other, so the tests fail with this text
    // instead of passing unchecked.
    if (jar.isEmpty())
        return QStringLiteral("epubcheck is not installed (scripts/setup.sh installs it)");
    QProcess process;
    // Both streams land in one text, which can be searched for the summary and shown whole when a
    // test fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A short run: the quick compiler and the simple collector halve its CPU time.
    process.start(QStringLiteral("java"),
                  {u"-XX:TieredStopAtLevel=1"_qs, u"-XX:+UseSerialGC"_qs, u"-jar"_qs, jar, book});
    if (!process.waitForFinished(300000))
        return QStringLiteral("epubcheck did not finish");
    const QString output = QString::fromUtf8(process.readAll());
    // EPUBCheck can exit with 0 although it has warnings, so its summary line is required as well.
    // Otherwise the full output is returned and becomes the failure message.
    if (process.exitCode() != 0 || !output.contains(u"No errors or warnings detected"))
        return output;
    return {};
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// defined there. Each run makes its own temporary folder, so rows and tests do not affect one
// another.
class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sampleBook();
    void brokenCopies_data();
    void brokenCopies();
    void bookWithoutPages();
    void cannotExport_data();
    void cannotExport();
    void bookFromImage();
};

// Compares one complete book with the publication it came from, going from the container through
// metadata, cover and navigation to the text and music of each column.
void TestExport::sampleBook()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("诗词"));
    QVERIFY(copyFolder(Sample, folder));
    // One page as UTF-8 with markup characters, Windows line ends and runs of spaces.
    const QString utf8Text = u"甲 < 乙 & \"丙\"\r\n\r\n  两个空格  在此\r\n末行"_qs;
    // The three leading bytes are the UTF-8 byte order mark. The page is written before the digest
    // is taken, so this change is not blamed on the tool.
    QVERIFY(writePageFile(folder + u"/cug/01-02-2.cug", "\xEF\xBB\xBF" + utf8Text.toUtf8(), u"kpdwmv80694153"_qs));
    const QByteArray before = folderDigest(folder);
    const QString book = dir.filePath(QStringLiteral("book.epub"));

    const Run run = exportBook({folder, book});
    // Checked before the exit code, so that a failing run shows the tool's own message and not
    // just a number.
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(folderDigest(folder), before);

    const QList<Entry> entries = unpack(book);
    QVERIFY(!entries.isEmpty());
    // The EPUB container format wants "mimetype" as the first entry, uncompressed, so that a
    // reader can recognise the file from bytes at a fixed place.
    QCOMPARE(entries.first().name, u"mimetype"_qs);
    QVERIFY(entries.first().stored);
    QCOMPARE(entries.first().bytes, QByteArray("application/epub+zip"));
    QVERIFY(entryBytes(entries, u"META-INF/container.xml"_qs).contains("full-path=\"EPUB/package.opf\""));

    const QDomDocument package = xmlEntry(entries, u"EPUB/package.opf"_qs);
    QCOMPARE(elements(package, u"title"_qs).value(0).text(), u"诗词雅韵"_qs);
    QCOMPARE(elements(package, u"language"_qs).value(0).text(), u"zh-CN"_qs);

    // Cover: the main menu's background, whole.
    const QImage cover = QImage::fromData(entryBytes(entries, u"EPUB/cover.png"_qs));
    // The expected size and pixel are read from the sample's picture, so a scaled or cropped cover
    // shows up as a different size.
    QCOMPARE(cover.size(), QImage(Sample + u"/bmp/主目录底图.bmp").size());
    QCOMPARE(cover.pixelColor(400, 300), QImage(Sample + u"/bmp/主目录底图.bmp").pixelColor(400, 300));

    // The navigation tree holds every page and column, in the reader's order.
    QStringList expectedLinks{u"cover.xhtml"_qs};
    QString lastPage;
    for (const QString& name : pageFiles(Sample)) {
        const QString page = name.left(5);
        // A page gets its own link only when it differs from the page before. For "01-02-3" after
        // "01-02-2" just "pages/01-02.xhtml#column-3" is added.
        if (page != lastPage)
            expectedLinks.append(u"pages/" + page + u".xhtml");
        lastPage = page;
        expectedLinks.append(u"pages/" + page + u".xhtml#column-" + name.right(1));
    }
    QCOMPARE(navigationLinks(entries), expectedLinks);
    // Main entries and columns by the names the player gives a screen reader and find lists: their elements'.
    QStringList mainNames;
    // The main entries stand in the navigation as span elements without a link, which is why they
    // do not appear in expectedLinks.
    for (const QDomElement& span : elements(xmlEntry(entries, u"EPUB/nav.xhtml"_qs), u"span"_qs))
        mainNames.append(span.text());
    QCOMPARE(mainNames.value(0), u"第一章　唐诗撷英"_qs);
    QCOMPARE(mainNames.value(1), u"第二章　宋词选读"_qs);
    QStringList columnNames;
    for (const QDomElement& link : elements(xmlEntry(entries, u"EPUB/nav.xhtml"_qs), u"a"_qs)) {
        // Links to the cover and to whole pages have no column fragment, so only column names are
        // collected.
        if (link.attribute(u"href"_qs).contains(u"#column-"))
            columnNames.append(link.text());
    }
    QCOMPARE(columnNames.mid(0, 2), QStringList({u"原文"_qs, u"注释"_qs}));

    // Each column: its text as the player decodes it, its music byte for byte.
    for (const QString& name : pageFiles(Sample)) {
        const QMap<QString, ColumnSeen> columns = columnsOf(entries, name.left(5));
        const ColumnSeen seen = columns.value(u"column-" + name.right(1));
        // The rewritten page is compared with the literal above, the others with what readPageText
        // makes of their files.
        QString expected =
            name == u"01-02-2" ? utf8Text : readPageText(folder + u"/cug/" + name + u".cug", u"kpdwmv80694153"_qs);
        // An XML parser reports CR LF as a single LF, so the expected text is brought to the same
        // form. Runs of spaces are not touched and must come out of the book unchanged.
        expected.replace(u"\r\n"_qs, u"\n"_qs);
        QVERIFY2(seen.hasText, qPrintable(name));
        QCOMPARE(seen.text, expected);
        // The source is relative to the page document in EPUB/pages, so it leads to the same
        // EPUB/audio entry whose bytes are compared below.
        QCOMPARE(seen.audio, u"../audio/" + name + u".mp3");
        QFile music(folder + u"/mp3/" + name + u".mp3");
        QVERIFY(music.open(QIODevice::ReadOnly));
        QCOMPARE(entryBytes(entries, u"EPUB/audio/" + name + u".mp3"), music.readAll());
    }

    // The page's colours (red in the lowest byte of start.sml's values) and type size.
    const QByteArray css = entryBytes(entries, u"EPUB/style.css"_qs);
    // With red in the lowest byte, the value 0x1e252b is the CSS colour #2b251e.
    QVERIFY2(css.contains("color: #2b251e;") && css.contains("background-color: #fbf7ec;") &&
                 css.contains("font-size: 12pt;"),
             css.constData());

    const QString verdict = epubCheck(book);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
}

// In these rows exit code 1 means that a book was written but lacks something the error lines
// name. Entries the publication itself hides are no error and give 0 with no output. Exit code 2,
// when no book is made, belongs to cannotExport.
void TestExport::brokenCopies_data()
{
    QTest::addColumn<Breakage>("breakage");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("errors");         // lines expected on standard error
    QTest::addColumn<QStringList>("withoutText");    // "MM-SS-C" columns whose text is left out
    QTest::addColumn<QStringList>("withoutMusic");   // "MM-SS-C" columns whose music is left out
    QTest::addColumn<QStringList>("missingPages");   // "MM-SS" pages not in the book
    QTest::addColumn<QStringList>("missingColumns"); // "MM-SS-C" columns not in the book

    // A lost page file costs the column its text only: the column and its music are still expected
    // in the book.
    QTest::newRow("missing page") << removeFile(u"cug/01-02-3.cug"_qs) << QStringList() << 1
                                  << QStringList{u"folio-export: cug/01-02-3.cug: missing"_qs}
                                  << QStringList{u"01-02-3"_qs} << QStringList() << QStringList() << QStringList();
    // Every column loses its text and keeps its music. Only the line for the first page file is
    // listed, since brokenCopies accepts further lines.
    QTest::newRow("wrong password")
        << noBreakage() << QStringList{u"--password"_qs, u"not-the-password"_qs} << 1
        << QStringList{u"folio-export: cug/01-01-1.cug: page text does not open: wrong password"_qs}
        << pageFiles(Sample) << QStringList() << QStringList() << QStringList();
    QTest::newRow("missing music") << removeFile(u"mp3/02-01-1.mp3"_qs) << QStringList() << 1
                                   << QStringList{u"folio-export: mp3/02-01-1.mp3: missing"_qs} << QStringList()
                                   << QStringList{u"02-01-1"_qs} << QStringList() << QStringList();
    QTest::newRow("music that does not decode")
        << Breakage([](const QString& folder) {
               // The file stays in place with content that is not MP3, so this row differs from
               // missing music in its message, while the book leaves out the music in both.
               QFile music(folder + u"/mp3/03-01-2.mp3");
               QVERIFY(music.open(QIODevice::WriteOnly | QIODevice::Truncate) && music.write("no MP3 at all") > 0);
           })
        << QStringList() << 1
        << QStringList{u"folio-export: mp3/03-01-2.mp3: does not decode as MP3: the music stays silent"_qs}
        << QStringList() << QStringList{u"03-01-2"_qs} << QStringList() << QStringList();
    QStringList hiddenPages;
    QStringList hiddenColumns;
    // Sorts the sample's columns by what the three edits below hide. "04-01-1" goes with main
    // entry 4, page "02-03" lies beyond the 2 pages left to entry 2, and "01-01-3" is a third
    // column where 2 remain. Columns of a hidden page are not listed singly, because brokenCopies
    // skips such pages.
    for (const QString& name : pageFiles(Sample)) {
        const QString page = name.left(5);
        if (page.startsWith(u"04-") || (page.startsWith(u"02-") && page.right(2).toInt() > 2)) {
            // A page comes up once for each of its columns but is to be listed once.
            if (!hiddenPages.contains(page))
                hiddenPages.append(page);
        } else if (name.right(1).toInt() > 2) {
            hiddenColumns.append(name);
        }
    }
    QTest::newRow("hidden entries") << Breakage([](const QString& folder) {
        // These three new counts, 3, 2 and 2, are the limits the loop above uses; changing one
        // side means changing the other.
        edit(u"<主目录数量>4</主目录数量>"_qs, u"<主目录数量>3</主目录数量>"_qs)(folder);
        edit(u"主目录02=\"5\""_qs, u"主目录02=\"2\""_qs)(folder);
        edit(u"<栏目数量>4</栏目数量>"_qs, u"<栏目数量>2</栏目数量>"_qs)(folder);
    }) << QStringList() << 0 << QStringList()
                                    << QStringList() << QStringList() << hiddenPages << hiddenColumns;
}

void TestExport::brokenCopies()
{
    QFETCH(Breakage, breakage);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, withoutText);
    QFETCH(QStringList, withoutMusic);
    QFETCH(QStringList, missingPages);
    QFETCH(QStringList, missingColumns);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("publication"));
    QVERIFY(copyFolder(Sample, folder));
    // A QVERIFY inside the breakage leaves only that function. The check after the call stops the
    // test before it judges a copy that was not broken as planned.
    breakage(folder);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = folderDigest(folder);
    const QString book = dir.filePath(QStringLiteral("book.epub"));

    // The publication is named by its start.sml here, while sampleBook passes the folder, so both
    // ways of calling the tool are covered.
    const Run run = exportBook(options + QStringList{folder + u"/start.sml", book});
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = run.errors.split(u'\n', Qt::SkipEmptyParts);
    // Each expected line must be there in full, and others may stand beside it. Only a row that
    // expects no errors demands silence.
    for (const QString& line : errors)
        QVERIFY2(lines.contains(line), qPrintable(run.errors));
    if (errors.isEmpty())
        QCOMPARE(run.errors, QString());
    QCOMPARE(folderDigest(folder), before);

    const QList<Entry> entries = unpack(book);
    const QStringList links = navigationLinks(entries);
    for (const QString& page : missingPages) {
        QVERIFY2(!hasEntry(entries, u"EPUB/pages/" + page + u".xhtml"), qPrintable(page));
        // Joining the links into one text finds the page in links to the page itself and in links
        // to its columns.
        QVERIFY2(!links.join(u' ').contains(page), qPrintable(page));
    }
    int columnsSeen = 0;
    // The names come from the intact sample, not from the broken copy, so a column whose file was
    // removed is still examined.
    for (const QString& name : pageFiles(Sample)) {
        const QString page = name.left(5);
        if (missingPages.contains(page))
            continue;
        const QMap<QString, ColumnSeen> columns = columnsOf(entries, page);
        const QString id = u"column-" + name.right(1);
        if (missingColumns.contains(name)) {
            QVERIFY2(!columns.contains(id), qPrintable(name));
            QVERIFY2(!links.contains(u"pages/" + page + u".xhtml#" + id), qPrintable(name));
            // A hidden column must leave nothing behind: no section, no link and no music file
            // that no page refers to.
            QVERIFY2(!hasEntry(entries, u"EPUB/audio/" + name + u".mp3"), qPrintable(name));
            continue;
        }
        QVERIFY2(columns.contains(id), qPrintable(name));
        ++columnsSeen;
        // Text and music are judged separately, and the audio element must agree with the packed
        // file: either both are there or neither is.
        QCOMPARE(columns[id].hasText, !withoutText.contains(name));
        QCOMPARE(columns[id].audio.isEmpty(), withoutMusic.contains(name));
        QCOMPARE(hasEntry(entries, u"EPUB/audio/" + name + u".mp3"), !withoutMusic.contains(name));
    }
    // Guards against a loop that skipped every name and so checked nothing.
    QVERIFY(columnsSeen > 0);

    const QString verdict = epubCheck(book);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
}

void TestExport::bookWithoutPages()
{
    // Entries that open their own files and no main menu: a book of a title page and its contents alone.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("publication"));
    QVERIFY(copyFolder(Sample, folder));
    edit(u"<使用内容页>1</使用内容页>"_qs, u"<使用内容页>0</使用内容页>"_qs)(folder);
    edit(u"<使用主目录>1</使用主目录>"_qs, u"<使用主目录>0</使用主目录>"_qs)(folder);
    const QString book = dir.filePath(QStringLiteral("book.epub"));

    const Run run = exportBook({folder, book});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    const QList<Entry> entries = unpack(book);
    QStringList names;
    for (const Entry& entry : entries)
        names.append(entry.name);
    // The whole list is compared, order included. It holds no cover picture, page or audio entry,
    // so anything extra that slips into the book fails here.
    QCOMPARE(names, (QStringList{u"mimetype"_qs, u"META-INF/container.xml"_qs, u"EPUB/package.opf"_qs,
                                 u"EPUB/nav.xhtml"_qs, u"EPUB/style.css"_qs, u"EPUB/cover.xhtml"_qs}));
    QCOMPARE(navigationLinks(entries), QStringList{u"cover.xhtml"_qs});
    const QString verdict = epubCheck(book);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
}

// The first two columns name paths that cannotExport prepares or leaves missing on purpose. The
// third is a part of the expected message, not the whole line.
void TestExport::cannotExport_data()
{
    QTest::addColumn<QString>("publication"); // below the test's folder
    QTest::addColumn<QString>("out");         // the same
    QTest::addColumn<QString>("error");

    QTest::newRow("no folder") << u"nowhere"_qs << u"book.epub"_qs << u"nowhere: no such folder"_qs;
    QTest::newRow("no start.sml") << u"empty"_qs << u"book.epub"_qs << u"no start.sml"_qs;
    QTest::newRow("book inside the publication")
        << u"publication"_qs << u"publication/book.epub"_qs << u"the book would change the publication"_qs;
    QTest::newRow("book's folder missing") << u"publication"_qs << u"no-such-folder/book.epub"_qs << u"cannot write"_qs;
    QTest::newRow("start.sml that does not load")
        << u"broken"_qs << u"book.epub"_qs << u"the player shows \"导入SML树失败\" and ends"_qs;
    // The book is renamed into place: over these it would put a file where they stood.
    QTest::newRow("book over a pipe") << u"publication"_qs << u"pipe"_qs << u"is not a regular file"_qs;
    QTest::newRow("book over a folder") << u"publication"_qs << u"a-folder"_qs << u"is not a regular file"_qs;
}

// Builds the same surroundings for every row: an empty folder, a good publication, a broken one, a
// folder and a pipe as targets, and an earlier book.
void TestExport::cannotExport()
{
    QFETCH(QString, publication);
    QFETCH(QString, out);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty")));
    QVERIFY(copyFolder(Sample, dir.filePath(QStringLiteral("publication"))));
    QVERIFY(copyFolder(Sample, dir.filePath(QStringLiteral("broken"))));
    QFile broken(dir.filePath(QStringLiteral("broken/start.sml")));
    // Two opening tags that are never closed, so the file exists but is not well-formed.
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate) && broken.write("<作品><设置>") > 0);
    broken.close();
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a-folder")));
    // Opening a pipe for writing normally blocks until someone reads from it. A tool that tried
    // would hang until the time limit in exportBook and come back with -1 instead of 2.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    // A book already there stays as it was.
    QFile earlier(dir.filePath(QStringLiteral("book.epub")));
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier book") > 0);
    earlier.close();
    // Taken over the whole temporary folder, so the comparison at the end covers the earlier book
    // as well as the publications.
    const QByteArray before = folderDigest(dir.path());

    const Run run = exportBook({dir.filePath(publication), dir.filePath(out)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.startsWith(u"folio-export: ") && run.errors.contains(error), qPrintable(run.errors));
    QCOMPARE(folderDigest(dir.path()), before);
}

// A disc image of the publication makes the book its folder makes, music included, apart from its date.
void TestExport::bookFromImage()
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("sample.iso"));
    // The command runs inside the sample with "." as its source, which puts start.sml at the root
    // of the image. Joliet and Rock Ridge names (-J, -R) preserve the long Chinese file names that
    // plain ISO 9660 cannot hold.
    const QString made = ImageMaker::runIn(
        Sample, QStringLiteral("genisoimage"),
        {QStringLiteral("-J"), QStringLiteral("-R"), QStringLiteral("-input-charset"), QStringLiteral("utf-8"),
         QStringLiteral("-quiet"), QStringLiteral("-o"), image, QStringLiteral(".")});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QString fromFolder = dir.filePath(QStringLiteral("folder.epub"));
    const QString fromImage = dir.filePath(QStringLiteral("image.epub"));
    QCOMPARE(exportBook({Sample, fromFolder}).exitCode, 0);
    const Run run = exportBook({image, fromImage});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

    const QList<Entry> expected = unpack(fromFolder);
    const QList<Entry> entries = unpack(fromImage);
    // Two books that both lacked their music would still be equal, so one audio entry is required
    // first.
    QVERIFY(hasEntry(expected, QStringLiteral("EPUB/audio/02-01-1.mp3")));
    // Equal sizes also keep expected[i] within range in the loop below.
    QCOMPARE(entries.size(), expected.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].name, expected[i].name);
        // The image keeps no time for start.sml: the package is dated by the image.
        static const QRegularExpression modified(QStringLiteral("<meta property=\"dcterms:modified\">[^<]+</meta>"));
        // The date is cut from both sides before comparing. The pattern stops at the next "<", so
        // nothing beyond that one element is ignored.
        QVERIFY2(QString::fromUtf8(entries[i].bytes).replace(modified, {}) ==
                     QString::fromUtf8(expected[i].bytes).replace(modified, {}),
                 qPrintable(entries[i].name));
        QCOMPARE(entries[i].stored, expected[i].stored);
    }
}

// The test uses QImage but no windows or widgets, so an application object without a GUI is enough
// and no display is needed.
QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
