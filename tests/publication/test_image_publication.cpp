// A publication read in place from every kind of disc image and archive: names found by the folder rules,
// the bytes equal to the source's, links kept inside, and bad images refused without a crash or a written file.

#include "ImageMaker.h"
#include "PublicationOpener.h"
#include "ResourceStream.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// QTest data columns carry values as Qt meta-types, and these three enums are used as columns
// below. A column and its QFETCH must agree on the type, or the test stops at the fetch.
Q_DECLARE_METATYPE(ResourceMatch)
Q_DECLARE_METATYPE(PublicationProblem::Kind)
Q_DECLARE_METATYPE(ReadProblem)

namespace {

// The size limit handed to reads that are meant to succeed or to fail for another reason than
// size. The one check of TooLarge passes its own limit of 3 bytes instead.
constexpr qint64 MaxBytes = 64 * 1024 * 1024;

PublicationPath path(const QString& name)
{
    return PublicationPath::fromResourceName(name);
}

// A snapshot of every name below the folder, compared before and after a bad image is opened.
// Hidden and System bring in dot files, FIFOs and dangling links, which a plain listing leaves
// out.
QStringList filesBelow(const QString& folder)
{
    QStringList names;
    // FollowSymlinks is left out on purpose of the result: the tree holds PUB/FOLDER, a link to
    // its own parent PUB, and following it would list the same files over and over.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    // QDirIterator promises no order, so two snapshots of the same tree are comparable only once
    // sorted.
    names.sort();
    return names;
}

// Creates the file or replaces its contents. The folder must exist already, and a short write
// counts as a failure just as a failed open does.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// initTestCase builds the images once in m_dir, and the data functions then name them row by row.
// Each test function opens its row's image afresh, so rows share the files but no open
// publication. QTest calls initTestCase before any data function, which is why those may use m_gbk
// and m_utf8.
class TestImagePublication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void findsAndReads_data();
    void findsAndReads();
    void linksStayInside_data();
    void linksStayInside();
    void badImages_data();
    void badImages();
    void cleanupTestCase();

private:
    // Joins the path and creates nothing. The name may hold slashes, as in "links/r.iso".
    QString image(const QString& name) const { return m_dir.path() + u'/' + name; }
    OpenedPublication open(const QString& file) const { return openPublication(QFile::encodeName(file)); }

    // Declared before the two makers so that it is destroyed after them: they were given folders
    // inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<ImageMaker> m_gbk;
    std::unique_ptr<ImageMaker> m_utf8;
};

void TestImagePublication::initTestCase()
{
    // A QVERIFY that fails here ends initTestCase, and QTest then runs none of the tests, so
    // nothing below has to cope with a half-built set of images. "cwd/inner" is two levels deep so
    // that "../x", written from there, lands in "cwd", still inside m_dir where filesBelow sees
    // it.
    QVERIFY(m_dir.isValid());
    for (const QString& folder : {QStringLiteral("gbk"), QStringLiteral("utf8"), QStringLiteral("cwd/inner")})
        QVERIFY(QDir().mkpath(image(folder)));
    m_gbk = std::make_unique<ImageMaker>(image(QStringLiteral("gbk")));
    m_utf8 = std::make_unique<ImageMaker>(image(QStringLiteral("utf8")), ImageMaker::NameBytes::Utf8);
    const QStringList kinds = {
        QStringLiteral("jr.iso"),       QStringLiteral("r.iso"),         QStringLiteral("j.iso"),
        QStringLiteral("plain.iso"),    QStringLiteral("disc.cue"),      QStringLiteral("disc.nrg"),
        QStringLiteral("deflated.zip"), QStringLiteral("stored.zip"),    QStringLiteral("bsdtar.zip"),
        QStringLiteral("solid.7z"),     QStringLiteral("encrypted.zip"), QStringLiteral("encrypted.7z")};
    for (const QString& kind : kinds) {
        // make returns an empty string when it worked and the reason when it did not, so the text
        // doubles as the failure message.
        const QString failure = m_gbk->make(kind);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    const QString failure = m_utf8->make(QStringLiteral("deflated.zip"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // Links of every sort, beside a file outside the tree they could reach.
    const QString links = image(QStringLiteral("links/source"));
    // The images are made from links/source, so PUB and START.SML are packed while OUTSIDE.TXT,
    // one folder higher, stays on the disk alone. Reading "outside" through an image would
    // therefore mean that a link was followed into the real file system.
    QVERIFY(QDir().mkpath(links + QStringLiteral("/PUB")));
    QVERIFY(writeFile(links + QStringLiteral("/START.SML"), "start\n"));
    QVERIFY(writeFile(links + QStringLiteral("/PUB/X.TXT"), "x\n"));
    QVERIFY(writeFile(image(QStringLiteral("links/OUTSIDE.TXT")), "outside\n"));
    // Name and target of each link in PUB; relative targets count from PUB. OUT climbs PUB, then
    // source, and reaches OUTSIDE.TXT. OUT_AND_BACK climbs as far, but names a file that exists at
    // the image's top: a resolver that merely stopped at the top would find START.SML and fail the
    // test. TOP_ABS does the same for one that took the top for "/".
    const QList<std::pair<QByteArray, QByteArray>> targets = {
        {"SAME", "X.TXT"},
        {"UP", "../START.SML"},
        {"FOLDER", "../PUB"},
        {"OUT", "../../OUTSIDE.TXT"},
        {"ABS", QFile::encodeName(image(QStringLiteral("links/OUTSIDE.TXT")))},
        {"INSIDE_ABS", QFile::encodeName(links + QStringLiteral("/PUB/X.TXT"))},
        {"TOP_ABS", "/START.SML"},
        {"OUT_AND_BACK", "../../START.SML"},
        {"LOOP", "LOOP"},
        {"C9", "X.TXT"},
    };
    // symlink does not ask whether its target exists, so LOOP can point at itself and the chain
    // below can be made from its front.
    for (const auto& [name, target] : targets)
        QCOMPARE(::symlink(target.constData(), QByteArray(QFile::encodeName(links) + "/PUB/" + name).constData()), 0);
    // A chain: C1 takes nine links to reach X.TXT, C2 eight.
    for (int i = 1; i < 9; ++i) {
        // Makes C1 -> C2 up to C8 -> C9; C9 -> X.TXT comes from the table above. From C2 the links
        // passed are C2 to C9, eight of them.
        const QByteArray from = QFile::encodeName(links) + "/PUB/C" + QByteArray::number(i);
        QCOMPARE(::symlink(QByteArray("C" + QByteArray::number(i + 1)).constData(), from.constData()), 0);
    }
    // Three formats whose rows in findsAndReads_data expect links to be kept as links. In a format
    // without them these cases would have nothing to resolve.
    for (const QString& kind : {QStringLiteral("r.iso"), QStringLiteral("disc.cue"), QStringLiteral("solid.7z")}) {
        const QString failure = ImageMaker::makeImage(links, image(QStringLiteral("links/") + kind));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

void TestImagePublication::cleanupTestCase()
{
    // The makers go while m_dir, which holds their folders, still exists.
    m_gbk.reset();
    m_utf8.reset();
}

void TestImagePublication::findsAndReads_data()
{
    // The values streamed into a row must follow the order of these columns.
    QTest::addColumn<QString>("image");
    QTest::addColumn<ResourceMatch>("chinese"); // how "SUB/测试文件名.TXT" is found: as the image stores it
    QTest::addColumn<bool>("linkFollowed");     // SUB/LINK -> ../START.SML is kept as a link

    const auto gbk = [this](const QString& name) { return m_gbk->path(name); };
    QTest::newRow("iso, Joliet and Rock Ridge") << gbk(QStringLiteral("jr.iso")) << ResourceMatch::Exact << false;
    QTest::newRow("iso, Rock Ridge only, GBK name") << gbk(QStringLiteral("r.iso")) << ResourceMatch::GbkBytes << true;
    QTest::newRow("iso, Joliet only") << gbk(QStringLiteral("j.iso")) << ResourceMatch::Exact << false;
    QTest::newRow("iso, plain names") << gbk(QStringLiteral("plain.iso")) << ResourceMatch::Missing << false;
    QTest::newRow("bin and cue") << gbk(QStringLiteral("disc.cue")) << ResourceMatch::GbkBytes << true;
    QTest::newRow("nrg") << gbk(QStringLiteral("disc.nrg")) << ResourceMatch::GbkBytes << true;
    // Same archive kind as the next row, but from the UTF-8 maker: the bytes of the stored name
    // alone turn the expected match from GbkBytes to Exact.
    QTest::newRow("zip, UTF-8 names") << m_utf8->path(QStringLiteral("deflated.zip")) << ResourceMatch::Exact << false;
    QTest::newRow("zip, raw GBK names") << gbk(QStringLiteral("deflated.zip")) << ResourceMatch::GbkBytes << false;
    QTest::newRow("zip, stored music") << gbk(QStringLiteral("stored.zip")) << ResourceMatch::GbkBytes << false;
    // p7zip keeps a name that is not UTF-8 in private-use characters of its own: nothing matches it.
    QTest::newRow("7z") << gbk(QStringLiteral("solid.7z")) << ResourceMatch::Missing << true;
    QTest::newRow("zip by bsdtar") << gbk(QStringLiteral("bsdtar.zip")) << ResourceMatch::GbkBytes << false;
}

// Walks one image through find, read, readHead, stream and list, with the maker's own bytes as the
// standard. Every row must give the same answers, apart from the Chinese name and the link, which
// depend on what the format can store.
void TestImagePublication::findsAndReads()
{
    QFETCH(QString, image);
    QFETCH(ResourceMatch, chinese);
    QFETCH(bool, linkFollowed);

    OpenedPublication opened = open(image);
    QVERIFY2(opened.problem.kind == PublicationProblem::None, qPrintable(opened.problem.text));
    QVERIFY(opened.publication);
    // Roots are offered when there is something to choose from. Here START.SML lies at the top, so
    // the publication opens directly and its origin is the image itself.
    QVERIFY(opened.roots.isEmpty());
    const Publication& publication = *opened.publication;
    QCOMPARE(publication.origin(), QFile::encodeName(image));

    // Asked is the name as a publication might write it, source the spelling in the tree.
    // "\start.sml" differs from "START.SML" in case alone, so it is found as IgnoringCase, and
    // storedPath must still come back as "START.SML".
    const struct {
        QString asked;
        QByteArray source;
        ResourceMatch match;
    } lookups[] = {
        {QStringLiteral("\\SUB\\RUN.SH"), "SUB/RUN.SH", ResourceMatch::Exact},
        {QStringLiteral("\\start.sml"), "START.SML", ResourceMatch::IgnoringCase},
        {QStringLiteral("sub/deep/X.txt"), "SUB/DEEP/X.TXT", ResourceMatch::IgnoringCase},
    };
    for (const auto& lookup : lookups) {
        const Resource found = publication.find(path(lookup.asked));
        QCOMPARE(found.kind, ResourceKind::File);
        QCOMPARE(found.match, lookup.match);
        QCOMPARE(found.storedPath, lookup.source);
        QCOMPARE(found.size, m_gbk->bytes(lookup.source).size());
        // Starts at a wrong value so that the check for None proves that read sets it on success
        // too.
        ReadProblem problem = ReadProblem::Damaged;
        QCOMPARE(publication.read(found, MaxBytes, &problem), m_gbk->bytes(lookup.source));
        QCOMPARE(problem, ReadProblem::None);
    }
    ReadProblem problem = ReadProblem::None;
    // START.SML is longer than 3 bytes. A file over the limit yields no bytes at all rather than
    // its first three, and the reason is in problem.
    QVERIFY(publication.read(path(QStringLiteral("START.SML")), 3, &problem).isEmpty());
    QCOMPARE(problem, ReadProblem::TooLarge);
    publication.read(path(QStringLiteral("SUB/DEEP")), MaxBytes, &problem);
    QCOMPARE(problem, ReadProblem::NotAFile);
    QCOMPARE(publication.find(path(QStringLiteral("SUB/NONE.TXT"))).kind, ResourceKind::Missing);
    QCOMPARE(publication.find(path(QStringLiteral("RUN.SH/SUB"))).kind, ResourceKind::Missing);

    // The Chinese name, as asked and with its ASCII letters in another case.
    const Resource named = publication.find(path(QStringLiteral("SUB/测试文件名.TXT")));
    QCOMPARE(named.match, chinese);
    const Resource otherCase = publication.find(path(QStringLiteral("sub/测试文件名.txt")));
    // Changing the ASCII letters weakens an Exact match to IgnoringCase. A GbkBytes match stays
    // GbkBytes, and a name that was Missing stays Missing.
    QCOMPARE(otherCase.match, chinese == ResourceMatch::Exact ? ResourceMatch::IgnoringCase : chinese);
    if (chinese != ResourceMatch::Missing) {
        QCOMPARE(publication.read(named, MaxBytes), QByteArray("gbk named\n"));
        QCOMPARE(publication.read(otherCase, MaxBytes), QByteArray("gbk named\n"));
    }

    const QByteArray music = m_gbk->bytes("MP3/A1.MP3");
    const Resource song = publication.find(path(QStringLiteral("\\mp3\\a1.mp3")));
    QCOMPARE(publication.readHead(song, 100), music.left(100));
    const std::unique_ptr<ResourceStream> stream = publication.stream(song);
    QVERIFY(stream);
    QCOMPARE(stream->size(), music.size());
    // A fixed seed gives the same offsets on every run, so a failure can be repeated.
    QRandomGenerator random(11);
    // 2047 and 2048 lie on either side of a boundary between 2048-byte disc sectors. Size - 4000
    // lets the buffer end exactly at the end of the file, and size - 1 leaves a single byte to
    // read. The music must be at least 4000 bytes long for these to be valid.
    QList<qint64> offsets = {0, 2047, 2048, music.size() - 4000, music.size() - 1};
    for (int i = 0; i < 6; ++i)
        offsets << random.bounded(music.size());
    for (const qint64 offset : offsets) {
        char bytes[4000];
        // readAt may return fewer bytes than asked, so the test wants some progress and compares
        // just the bytes it got. At size - 1 that is one byte of the 4000.
        const qint64 got = stream->readAt(offset, bytes, sizeof bytes);
        QVERIFY2(got > 0, qPrintable(QString::number(offset)));
        QCOMPARE(QByteArray(bytes, got), music.mid(offset, got));
    }
    char byte = 0;
    // Reading at the end is no error: it returns 0.
    QCOMPARE(stream->readAt(music.size(), &byte, 1), 0);
    QVERIFY(!publication.stream(publication.find(path(QStringLiteral("SUB/DEEP")))));

    // Keyed by the name as stored, so the folder is asked for as "sub" while its entries are
    // looked up in capitals.
    QHash<QByteArray, Entry> entries;
    for (const Entry& entry : publication.list(path(QStringLiteral("sub"))))
        entries.insert(entry.storedName, entry);
    QCOMPARE(entries.value("DEEP").kind, ResourceKind::Folder);
    QCOMPARE(entries.value("RUN.SH").kind, ResourceKind::File);
    QCOMPARE(entries.value("RUN.SH").size, m_gbk->bytes("SUB/RUN.SH").size());
    QVERIFY(publication.list(path(QStringLiteral("SUB/RUN.SH"))).isEmpty());

    // A followed link reports its target: storedPath is START.SML, not SUB/LINK. The listing shows
    // both sides, with the link flag set and the kind of the file it leads to.
    if (linkFollowed) {
        const Resource link = publication.find(path(QStringLiteral("sub/link")));
        QCOMPARE(link.kind, ResourceKind::File);
        QCOMPARE(link.storedPath, QByteArray("START.SML"));
        QCOMPARE(publication.read(link, MaxBytes), m_gbk->bytes("START.SML"));
        QVERIFY(entries.value("LINK").link);
        QCOMPARE(entries.value("LINK").kind, ResourceKind::File);
    }
}

void TestImagePublication::linksStayInside_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QByteArray>("found"); // its stored path; empty: Missing

    for (const QString& kind : {QStringLiteral("r.iso"), QStringLiteral("disc.cue"), QStringLiteral("solid.7z")}) {
        const QString file = image(QStringLiteral("links/") + kind);
        // Fills the first column and returns the row, so each call below streams just the name
        // asked and the stored path expected.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(kind), name) << file;
        };
        row("to a file beside it") << QStringLiteral("PUB/SAME") << QByteArray("PUB/X.TXT");
        row("up and back inside") << QStringLiteral("pub/up") << QByteArray("START.SML");
        // FOLDER leads back to PUB, so going through it twice still ends at PUB/X.TXT. The stored
        // path is the resolved one, without the links on the way.
        row("to a folder, on the way") << QStringLiteral("PUB/FOLDER/FOLDER/X.TXT") << QByteArray("PUB/X.TXT");
        // This row and the next pin the limit: eight links are followed, a ninth makes the name
        // Missing.
        row("eight links in a row") << QStringLiteral("PUB/C2") << QByteArray("PUB/X.TXT");
        row("nine links in a row") << QStringLiteral("PUB/C1") << QByteArray();
        row("climbing out") << QStringLiteral("PUB/OUT") << QByteArray();
        row("absolute, out") << QStringLiteral("PUB/ABS") << QByteArray();
        row("absolute, even to a place inside") << QStringLiteral("PUB/INSIDE_ABS") << QByteArray();
        row("absolute, to the image's own top") << QStringLiteral("PUB/TOP_ABS") << QByteArray();
        row("climbing above the top and back") << QStringLiteral("PUB/OUT_AND_BACK") << QByteArray();
        // A link to itself must end as Missing instead of being followed forever.
        row("to itself") << QStringLiteral("PUB/LOOP") << QByteArray();
    }
}

// A refused link has to look the same through each way in: find gives Missing with an empty path,
// read on that result gives the problem Missing, and stream gives null.
void TestImagePublication::linksStayInside()
{
    QFETCH(QString, image);
    QFETCH(QString, asked);
    QFETCH(QByteArray, found);

    const OpenedPublication opened = open(image);
    QVERIFY2(opened.publication, qPrintable(opened.problem.text));
    const Resource resource = opened.publication->find(path(asked));
    QCOMPARE(resource.storedPath, found);
    QCOMPARE(resource.kind, found.isEmpty() ? ResourceKind::Missing : ResourceKind::File);
    ReadProblem problem = ReadProblem::None;
    const QByteArray bytes = opened.publication->read(resource, MaxBytes, &problem);
    QCOMPARE(problem, found.isEmpty() ? ReadProblem::Missing : ReadProblem::None);
    // Of the files written for these images, OUTSIDE.TXT alone holds this word.
    QVERIFY(!bytes.contains("outside"));
    QCOMPARE(bool(opened.publication->stream(resource)), !found.isEmpty());
}

// Also makes the bad files, before the rows that use them. A row that fails to open fills "named"
// and leaves "entry" empty; a row that opens does the reverse.
void TestImagePublication::badImages_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<PublicationProblem::Kind>("problem");
    QTest::addColumn<QString>("named"); // in the problem's text
    QTest::addColumn<QString>("entry"); // read when it opens
    QTest::addColumn<ReadProblem>("readProblem");

    const QString iso = m_gbk->path(QStringLiteral("r.iso"));
    const QString cut = image(QStringLiteral("cut.iso"));
    // 32 KiB is 16 sectors of 2048 bytes, and an ISO 9660 image has its volume descriptors from
    // sector 16 on. The cut file ends just before the first of them.
    QVERIFY(copyTruncated(iso, cut, 32 * 1024));
    QTest::newRow("iso cut at 32 KiB") << cut << PublicationProblem::Damaged << QStringLiteral("cut.iso") << QString()
                                       << ReadProblem::None;
    const QString half = image(QStringLiteral("half.iso"));
    // Enough is left for the image to open, so the damage has to show when the music is read.
    QVERIFY(copyTruncated(iso, half, QFileInfo(iso).size() / 2));
    QTest::newRow("iso cut at half") << half << PublicationProblem::None << QString() << QStringLiteral("MP3/A1.MP3")
                                     << ReadProblem::Damaged;

    // Names that would land outside wherever the archive were unpacked.
    const QString climbing = image(QStringLiteral("climbing"));
    QVERIFY(QDir().mkpath(climbing));
    // The start.sml lets the archives open without a problem; otherwise the rows would fail for
    // want of one before the odd entry was asked for.
    QVERIFY(writeFile(climbing + QStringLiteral("/x"), "x\n") &&
            writeFile(climbing + QStringLiteral("/start.sml"), "s"));
    // A bsdtar substitution with commas as separators: "x" is stored as "../x" or "/abs/x", while
    // start.sml does not begin with x and keeps its name. -P keeps the leading slash, which bsdtar
    // otherwise strips.
    for (const auto& [name, rename] : {std::pair(QStringLiteral("dots.zip"), QStringLiteral(",^x,../x,")),
                                       std::pair(QStringLiteral("absolute.zip"), QStringLiteral(",^x,/abs/x,"))}) {
        const QString failure = ImageMaker::runIn(climbing, QStringLiteral("bsdtar"),
                                                  {QStringLiteral("-cf"), image(name), QStringLiteral("--format"),
                                                   QStringLiteral("zip"), QStringLiteral("-P"), QStringLiteral("-s"),
                                                   rename, QStringLiteral("x"), QStringLiteral("start.sml")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // Asked as "x", the entry must be Missing: its name is not trimmed to fit inside the image.
    // The next row asks the same of a leading slash.
    QTest::newRow("zip entry ../x") << image(QStringLiteral("dots.zip")) << PublicationProblem::None << QString()
                                    << QStringLiteral("x") << ReadProblem::Missing;
    QTest::newRow("zip entry /abs/x") << image(QStringLiteral("absolute.zip")) << PublicationProblem::None << QString()
                                      << QStringLiteral("abs/x") << ReadProblem::Missing;

    QTest::newRow("zip, encrypted") << m_gbk->path(QStringLiteral("encrypted.zip")) << PublicationProblem::Encrypted
                                    << QStringLiteral("encrypted.zip") << QString() << ReadProblem::None;
    QTest::newRow("7z, encrypted") << m_gbk->path(QStringLiteral("encrypted.7z")) << PublicationProblem::Encrypted
                                   << QStringLiteral("encrypted.7z") << QString() << ReadProblem::None;

    // The cue itself is well formed, but gone.bin is never written. The message must name that
    // part, not the cue.
    const QString cue = image(QStringLiteral("missing-bin.cue"));
    QVERIFY(writeFile(cue, "FILE \"gone.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"));
    QTest::newRow("cue naming a missing bin")
        << cue << PublicationProblem::MissingPart << QStringLiteral("gone.bin") << QString() << ReadProblem::None;

    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The row
    // therefore also shows that the opener does not hang on a name that looks like an image.
    const QString fifo = image(QStringLiteral("x.iso"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("FIFO named x.iso") << fifo << PublicationProblem::NotAPublication << QStringLiteral("x.iso")
                                      << QString() << ReadProblem::None;
    QTest::newRow("no such image") << image(QStringLiteral("none.iso")) << PublicationProblem::NotFound
                                   << QStringLiteral("none.iso") << QString() << ReadProblem::None;
}

// Opens one bad image and checks the problem reported, then that the tree below m_dir holds the
// same names as before.
void TestImagePublication::badImages()
{
    QFETCH(QString, image);
    QFETCH(PublicationProblem::Kind, problem);
    QFETCH(QString, named);
    QFETCH(QString, entry);
    QFETCH(ReadProblem, readProblem);

    // Run where "../x" would land, in the folder looked at, if anything unpacked it.
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path() + QStringLiteral("/cwd/inner")));
    // Taken after the data function has made its files, so that any difference later comes from
    // opening or reading.
    const QStringList before = filesBelow(m_dir.path());

    const OpenedPublication opened = open(image);
    QCOMPARE(opened.problem.kind, problem);
    if (problem != PublicationProblem::None) {
        // The text has to tell the reader which file is at fault, and no publication may come
        // along with a problem.
        QVERIFY2(opened.problem.text.contains(named), qPrintable(opened.problem.text));
        QVERIFY(!opened.publication);
    } else {
        QVERIFY(opened.publication);
        // Starts at None, while the rows that get here expect Missing or Damaged, so read itself
        // must have set it.
        ReadProblem found = ReadProblem::None;
        QVERIFY(opened.publication->read(path(entry), MaxBytes, &found).isEmpty());
        QCOMPARE(found, readProblem);
    }

    QDir::setCurrent(here);
    QCOMPARE(filesBelow(m_dir.path()), before);
    // An absolute name would land outside m_dir, where the snapshots cannot see it.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/abs/x")));
}

QTEST_GUILESS_MAIN(TestImagePublication)
#include "test_image_publication.moc"
