// Disc images and archives made by the tools people use, read in place: every kind lists the same tree and
// gives the same bytes; damaged and encrypted ones give a clear problem.

#include "ImageMaker.h"
#include "ImageReader.h"
#include "ZipArchiveReader.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <clocale>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// Lets QTest carry ImageProblem in data columns, which addColumn() and QFETCH need. It has to
// stand outside any namespace.
Q_DECLARE_METATYPE(ImageProblem)

namespace {

// Far above the 307217 bytes of the largest file in the tree, and far below the 4 GB that a
// patched zip entry claims.
constexpr qint64 MaxBytes = 64 * 1024 * 1024;

// The result points into listing, so listing must outlive it; nullptr when no entry has exactly
// these bytes as its name.
const ImageEntry* findEntry(const ImageListing& listing, const QByteArray& name)
{
    for (const ImageEntry& entry : listing.entries) {
        if (entry.storedName == name)
            return &entry;
    }
    return nullptr;
}

// Sorted because QDirIterator promises no order, and two of these lists are compared. The Hidden
// and System filters bring in dot files, fifos and broken links, so a leftover of such a kind
// shows too.
QStringList filesBelow(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    names.sort();
    return names;
}

// Offset of the ISO 9660 directory record whose name is name (as stored, with its version).
qint64 isoRecord(const QString& image, const QByteArray& name)
{
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // A record holds the name's length right before the name, so "START.SML;1" is searched with a
    // leading byte of 11. This also passes over longer names that merely end the same way.
    const QByteArray needle = char(name.size()) + name;
    // The first hit is the path table's or the primary tree's; the record has its name length at +32.
    for (qsizetype at = bytes.indexOf(needle); at >= 0; at = bytes.indexOf(needle, at + 1)) {
        // The record would start 32 bytes before the length byte. Records do not cross a 2048-byte
        // block, so the length byte must lie at least 32 bytes into its block. The record's first
        // byte is its own size, at least 33 plus the name: 44 for "START.SML;1". The test for at
        // >= 32 comes first because it guards the index.
        if (at >= 32 && at % 2048 >= 32 && quint8(bytes[at - 32]) >= 33 + name.size())
            return at - 32;
    }
    return -1;
}

// ISO 9660 stores such a number twice, little-endian and then big-endian. 0xfffff000 becomes 00 f0
// ff ff ff ff f0 00, 8 bytes that overwrite both copies.
QByteArray bothEndian32(quint32 value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char(value >> (8 * i)));
    for (int i = 3; i >= 0; --i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

} // namespace

// QTest runs the slots in the order they are declared and calls each _data slot before its test.
// All share the images that initTestCase() makes in m_dir; damaged variants are separate copies,
// so the originals stay whole. Tests that need another tree or archive use a temporary folder of
// their own.
class TestImageReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsEveryKind_data();
    void readsEveryKind();
    void readsFromManyThreads_data();
    void readsFromManyThreads();
    void damagedInputs_data();
    void damagedInputs();
    void namesInTheStartLocale();
    void solidArchiveUnpacksOncePerNeed();
    void compressedMusicBeyondTheLimit();
    // The maker must go while m_dir still exists: its destructor deletes the file that would
    // otherwise keep the folder from being removed.
    void cleanupTestCase() { m_maker.reset(); }

private:
    // Gives just the path and makes nothing, so it also serves for files that are still to be
    // written or must be missing.
    QString image(const QString& name) const { return m_maker->path(name); }

    // Declared before m_maker and therefore destroyed after it, which keeps the order right even
    // without cleanupTestCase().
    QTemporaryDir m_dir;
    std::unique_ptr<ImageMaker> m_maker;
};

void TestImageReaders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_maker = std::make_unique<ImageMaker>(m_dir.path());
    // All images are made up front, so genisoimage, xorriso, bsdtar, zip and 7z have to be
    // installed. If one fails, its output is shown and QTest runs none of the other tests.
    for (const QString& name : ImageMaker::imageNames()) {
        const QString failure = m_maker->make(name);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

void TestImageReaders::readsEveryKind_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QByteArray>("gbkName"); // as the image stores it; empty where the tool mangles it
    QTest::addColumn<bool>("unixModes");     // executable bits and links
    QTest::addColumn<QByteArray>("linkTarget");

    // Joliet rows expect the name in UTF-8, as there it is stored as UCS-2 and not as the tree's
    // bytes.
    const QByteArray utf8Name = QStringLiteral("测试文件名.TXT").toUtf8();
    const QByteArray target = "../START.SML";
    // This image holds both kinds of names; the expected values are those of the Joliet row below,
    // so Joliet has to win over Rock Ridge.
    QTest::newRow("iso, Joliet and Rock Ridge") << image(QStringLiteral("jr.iso")) << utf8Name << false << QByteArray();
    QTest::newRow("iso, Rock Ridge") << image(QStringLiteral("r.iso")) << ImageMaker::GbkName << true << target;
    QTest::newRow("iso, Joliet") << image(QStringLiteral("j.iso")) << utf8Name << false << QByteArray();
    QTest::newRow("iso, plain names") << image(QStringLiteral("plain.iso")) << QByteArray() << false << QByteArray();
    QTest::newRow("iso by xorriso") << image(QStringLiteral("xorriso.iso")) << ImageMaker::GbkName << true << target;
    QTest::newRow("iso by bsdtar") << image(QStringLiteral("bsdtar.iso")) << ImageMaker::GbkName << true << target;
    QTest::newRow("bin and cue") << image(QStringLiteral("disc.cue")) << ImageMaker::GbkName << true << target;
    // Not among imageNames(): writeBinCue() leaves this file beside disc.cue.
    QTest::newRow("bin, through its cue") << image(QStringLiteral("disc.bin")) << ImageMaker::GbkName << true << target;
    QTest::newRow("nrg") << image(QStringLiteral("disc.nrg")) << ImageMaker::GbkName << true << target;
    // In the zip rows LINK is still expected as a link, but with an empty target.
    QTest::newRow("zip, deflated") << image(QStringLiteral("deflated.zip")) << ImageMaker::GbkName << true
                                   << QByteArray();
    QTest::newRow("zip, stored") << image(QStringLiteral("stored.zip")) << ImageMaker::GbkName << true << QByteArray();
    QTest::newRow("zip by bsdtar") << image(QStringLiteral("bsdtar.zip")) << ImageMaker::GbkName << true
                                   << QByteArray();
    // bsdtar in a UTF-8 locale marks the GBK name as UTF-8; unzip, bsdtar and 7-Zip read it all the same.
    QTest::newRow("zip, GBK names marked UTF-8")
        << image(QStringLiteral("false-utf8.zip")) << ImageMaker::GbkName << true << QByteArray();
    // p7zip stores a name that is not UTF-8 in private-use characters of its own.
    QTest::newRow("7z") << image(QStringLiteral("solid.7z")) << QByteArray() << true << target;
}

// Runs the same checks on each kind: the listing, whole reads with their errors, names and modes
// in SUB, and at last reads at chosen offsets of the music. Columns say where a kind cannot keep a
// name or a mode.
void TestImageReaders::readsEveryKind()
{
    QFETCH(QString, image);
    QFETCH(QByteArray, gbkName);
    QFETCH(bool, unixModes);
    QFETCH(QByteArray, linkTarget);

    const OpenedImage opened = ImageReader::open(QFile::encodeName(image));
    QVERIFY2(opened.reader, qPrintable(opened.detail));
    const ImageReader& reader = *opened.reader;

    const ImageListing top = reader.list({});
    QCOMPARE(top.problem, ImageProblem::None);
    QVERIFY(findEntry(top, "START.SML"));
    QCOMPARE(findEntry(top, "SUB")->kind, ImageEntry::Folder);

    for (const QByteArray& file : ImageMaker::files()) {
        // Starts as Damaged so that the comparison below proves that a successful read sets it to
        // None.
        ImageProblem problem = ImageProblem::Damaged;
        QCOMPARE(reader.read(file, MaxBytes, &problem), m_maker->bytes(file));
        QCOMPARE(problem, ImageProblem::None);
    }
    ImageProblem problem = ImageProblem::None;
    // START.SML has 19 bytes, so a limit of 5 must refuse it, and without handing out the first 5.
    QVERIFY(reader.read("START.SML", 5, &problem).isEmpty());
    QCOMPARE(problem, ImageProblem::TooLarge);
    reader.read("SUB/NONE.TXT", MaxBytes, &problem);
    QCOMPARE(problem, ImageProblem::NotFound);
    reader.read("SUB/DEEP", MaxBytes, &problem);
    QCOMPARE(problem, ImageProblem::NotAFile);

    const ImageListing sub = reader.list("SUB");
    if (!gbkName.isEmpty()) {
        QByteArrayList names;
        // As hex, because GBK bytes would not be readable in the failure message.
        for (const ImageEntry& entry : sub.entries)
            names << entry.storedName.toHex();
        QVERIFY2(findEntry(sub, gbkName), names.join(' ').constData());
        QCOMPARE(reader.read("SUB/" + gbkName, MaxBytes), QByteArray("gbk named\n"));
    }
    QCOMPARE(findEntry(sub, "RUN.SH")->executable, unixModes);
    // Folders usually have execute bits as well, which there mean permission to enter; they must
    // not be reported as executable.
    QVERIFY(!findEntry(sub, "DEEP")->executable);
    if (unixModes) {
        const ImageEntry* link = findEntry(sub, "LINK");
        QVERIFY(link);
        QCOMPARE(link->kind, ImageEntry::Link);
        QCOMPARE(link->linkTarget, linkTarget);
        reader.read("SUB/LINK", MaxBytes, &problem);
        QCOMPARE(problem, ImageProblem::NotAFile);
    }

    const QByteArray music = m_maker->bytes("MP3/A1.MP3");
    std::unique_ptr<ResourceStream> stream = reader.stream("MP3/A1.MP3");
    QVERIFY(stream);
    QCOMPARE(stream->size(), music.size());
    // A fixed seed gives the same offsets on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    // The last byte alone, the start, a read that ends exactly at the end, and both sides of the
    // first 2048-byte block border. The order jumps back and forth, so a stream that can merely go
    // forward would fail.
    QList<qint64> offsets = {music.size() - 1, 0, music.size() - 5000, 2047, 2048};
    for (int i = 0; i < 8; ++i)
        offsets << random.bounded(music.size());
    for (const qint64 offset : offsets) {
        char bytes[5000];
        // A read may give fewer bytes than asked for, as at the last byte, where 1 is left of the
        // 5000. So the result is compared over the length it reports, which must be above 0.
        const qint64 got = stream->readAt(offset, bytes, sizeof bytes);
        QVERIFY2(got > 0, qPrintable(QString::number(offset)));
        QCOMPARE(QByteArray(bytes, got), music.mid(offset, got));
    }
    char byte = 0;
    // Reading at the very end gives 0, the usual sign for the end, and not an error.
    QCOMPARE(stream->readAt(music.size(), &byte, 1), 0);
}

// The player opens the publication before Qt sets the locale from the environment.
void TestImageReaders::namesInTheStartLocale()
{
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed before the folder is removed.
    ImageMaker maker(dir.path(), ImageMaker::NameBytes::Utf8);
    const QString failure = maker.make(QStringLiteral("solid.7z"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Copied at once, since the string that setlocale() returns may be overwritten by the next
    // call.
    const QByteArray locale = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    const OpenedImage opened = ImageReader::open(QFile::encodeName(maker.path(QStringLiteral("solid.7z"))));
    // Put back before any check, because a failing QVERIFY returns from the function and would
    // leave the C locale to the tests that follow. Only open() runs in the C locale; the read
    // below happens in the restored one.
    setlocale(LC_CTYPE, locale.constData());
    QVERIFY2(opened.reader, qPrintable(opened.detail));
    QCOMPARE(opened.reader->read("SUB/" + maker.chineseName(), MaxBytes), QByteArray("gbk named\n"));
}

// What this process has read from files so far (the kernel's count of every read call's bytes).
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // The line looks like "rchar: 12345"; mid(6) cuts off the label and trimmed() the blank.
        // Without such a line the result is -1, which the caller checks before it starts to
        // measure.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// 7-Zip packs into one solid block by default, and an entry can only be reached by unpacking all before it. A
// publication's many small files, read one after another, must not each unpack the archive up to themselves.
void TestImageReaders::solidArchiveUnpacksOncePerNeed()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in/jpg")));
    // 200 files of 4096 bytes are 819200 bytes. They are random and hardly shrink, so the archive
    // is about that size, and bytes read again and again stand out clearly in the count.
    constexpr int Files = 200;
    QList<QByteArray> contents;
    QRandomGenerator random(7);
    for (int n = 0; n < Files; ++n) {
        QByteArray bytes(4096, Qt::Uninitialized);
        // fillRange() counts in 32-bit words, so 4096 bytes are 1024 of them.
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        contents.append(bytes);
        // Padded to three digits, as in 007.jpg, so that order by name is also order by number.
        QFile file(dir.filePath(QStringLiteral("in/jpg/%1.jpg").arg(n, 3, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QString archive = dir.filePath(QStringLiteral("pictures.7z"));
    QProcess tool;
    tool.setWorkingDirectory(dir.filePath(QStringLiteral("in")));
    tool.start(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-bd"), archive, QStringLiteral(".")});
    QVERIFY(tool.waitForFinished(60000) && tool.exitCode() == 0);
    // The measure for the limit at the end, which thus follows whatever size 7z reaches.
    const qint64 archiveBytes = QFileInfo(archive).size();

    const OpenedImage opened = ImageReader::open(QFile::encodeName(archive));
    QVERIFY(opened.reader);
    // Taken after open(), so the reading done to open the archive does not count.
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    // Last first: the pass to it unpacks every other on its way.
    for (int n = Files - 1; n >= 0; --n) {
        const QByteArray name = QStringLiteral("jpg/%1.jpg").arg(n, 3, 10, QLatin1Char('0')).toUtf8();
        QCOMPARE(opened.reader->read(name, MaxBytes), contents[n]);
    }
    // Once through, with room for the library's reads ahead; one pass per entry would be a hundred times this.
    QCOMPARE_LE(bytesReadSoFar() - before, 3 * archiveBytes);
}

// A zip bomb named like an MP3 (a few hundred KB inflating past the limit) is refused before any inflating; the
// same size stored is streamed.
void TestImageReaders::compressedMusicBeyondTheLimit()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in/MP3")));
    {
        // The inner block closes the file before zip reads it.
        QFile music(dir.filePath(QStringLiteral("in/MP3/01-01-1.MP3")));
        QVERIFY(music.open(QIODevice::WriteOnly));
        // One byte past the limit, the smallest size that must be refused when it is compressed.
        QVERIFY(music.resize(ZipArchiveReader::MaxCompressedStreamBytes + 1)); // sparse: zeros cost nothing
    }
    for (const bool stored : {false, true}) {
        const QString archive = dir.filePath(stored ? QStringLiteral("stored.zip") : QStringLiteral("bomb.zip"));
        QProcess tool;
        tool.setWorkingDirectory(dir.filePath(QStringLiteral("in")));
        tool.start(QStringLiteral("zip"),
                   {stored ? QStringLiteral("-0qr") : QStringLiteral("-qr"), archive, QStringLiteral(".")});
        // Twice the usual time, as zip has to go through the whole file even though it takes no
        // room on the disk.
        QVERIFY(tool.waitForFinished(120000) && tool.exitCode() == 0);
        const OpenedImage opened = ImageReader::open(QFile::encodeName(archive));
        QVERIFY(opened.reader);
        ImageProblem problem = ImageProblem::None;
        const std::unique_ptr<ResourceStream> stream = opened.reader->stream("MP3/01-01-1.MP3", &problem);
        // The same entry both times, so the way it is packed makes the difference: deflated gives
        // no stream and TooLarge, stored gives a stream and None.
        QCOMPARE(bool(stream), stored);
        QCOMPARE(problem, stored ? ImageProblem::None : ImageProblem::TooLarge);
        // Comparing the size is enough here; reading all of it would cost time and show nothing
        // but zeros.
        if (stream)
            QCOMPARE(stream->size(), ZipArchiveReader::MaxCompressedStreamBytes + 1);
    }
}

// Fewer rows than for readsEveryKind(), as each one costs 4 threads, 20 rounds and 4 files, 320
// whole reads, besides the 80 reads from streams.
void TestImageReaders::readsFromManyThreads_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("iso") << image(QStringLiteral("jr.iso"));
    QTest::newRow("bin and cue") << image(QStringLiteral("disc.cue"));
    QTest::newRow("zip, stored") << image(QStringLiteral("stored.zip"));
    QTest::newRow("zip, deflated") << image(QStringLiteral("deflated.zip"));
    QTest::newRow("7z") << image(QStringLiteral("solid.7z"));
}

// The music streams on its own thread while pictures are read on others, all from one opened image.
void TestImageReaders::readsFromManyThreads()
{
    QFETCH(QString, image);
    const OpenedImage opened = ImageReader::open(QFile::encodeName(image));
    QVERIFY(opened.reader);
    const QByteArray music = m_maker->bytes("MP3/A1.MP3");
    // The threads count mismatches instead of using QCOMPARE, which on failure would just return
    // from the lambda; the count is checked once all have ended.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the thread is running. The rest is taken
        // by reference and lives until the threads are joined.
        threads.emplace_back([&, t] {
            std::unique_ptr<ResourceStream> stream = opened.reader->stream("MP3/A1.MP3");
            // Each thread has its own seed, so they read at different offsets, but at the same
            // ones on each run.
            QRandomGenerator random(t);
            for (int round = 0; round < 20; ++round) {
                for (const QByteArray& file : ImageMaker::files())
                    wrong += opened.reader->read(file, MaxBytes) != m_maker->bytes(file);
                char bytes[3000];
                const qint64 offset = random.bounded(music.size());
                // Without a stream got is -1, which counts as wrong in each round instead of
                // crashing the test.
                const qint64 got = stream ? stream->readAt(offset, bytes, sizeof bytes) : -1;
                // The test for got <= 0 must come first: QByteArray takes a negative length to
                // mean a string ending in a zero byte and would read on past the buffer.
                wrong += got <= 0 || QByteArray(bytes, got) != music.mid(offset, got);
            }
        });
    }
    // Joined before opened and music go out of scope, as the threads still use them.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

// Makes a damaged copy for nearly every row and then patches or cuts it. readProblem counts just
// where openProblem is None; the other rows fill it with none. Offsets are worked out from the
// formats' fixed layouts, so most depend on how ImageMaker and the tools write their files.
void TestImageReaders::damagedInputs_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<ImageProblem>("openProblem");
    QTest::addColumn<ImageProblem>("readProblem");

    const ImageProblem none = ImageProblem::None;
    const ImageProblem damaged = ImageProblem::Damaged;
    const QString iso = image(QStringLiteral("r.iso"));
    const qint64 isoSize = QFileInfo(iso).size();
    // Works on a copy so that one row's damage does not reach another. A negative size, the
    // default, copies the whole file; the result is the path of the copy.
    auto copy = [&](const QString& from, const QString& name, qint64 size = -1) {
        const QString to = image(name);
        copyTruncated(from, to, size < 0 ? QFileInfo(from).size() : size);
        return to;
    };

    // 32 KiB are the 16 blocks of 2048 bytes before the volume descriptors, so the copy ends just
    // where the first one should begin.
    QTest::newRow("iso cut at 32 KiB") << copy(iso, QStringLiteral("cut32k.iso"), 32 * 1024) << QByteArray("START.SML")
                                       << damaged << none;
    QTest::newRow("iso cut at half") << copy(iso, QStringLiteral("half.iso"), isoSize / 2) << QByteArray("MP3/A1.MP3")
                                     << none << damaged;
    const QString garbage = copy(iso, QStringLiteral("garbage-pvd.iso"));
    // Block 16 holds the primary volume descriptor. Overwriting all of it also removes the
    // identifier by which an ISO image is known.
    patchFile(garbage, 16 * 2048, QByteArray(2048, '\x5a'));
    QTest::newRow("iso, garbage descriptor") << garbage << QByteArray("START.SML") << damaged << none;
    const QString huge = copy(iso, QStringLiteral("huge-entry.iso"));
    // In a directory record the extent's first block is at +2 and the data length at +10. The
    // length becomes 4294963200 bytes.
    patchFile(huge, isoRecord(huge, "START.SML;1") + 10, bothEndian32(0xfffff000u));
    QTest::newRow("iso entry claiming 4 GB") << huge << QByteArray("START.SML") << none << damaged;
    const QString pastEnd = copy(iso, QStringLiteral("folder-past-end.iso"));
    // Block 16777215 would lie almost 32 GiB into the image. The top folder is still whole, so
    // opening works and the damage is met on the way into SUB.
    patchFile(pastEnd, isoRecord(pastEnd, "SUB") + 2, bothEndian32(0x00ffffffu));
    QTest::newRow("iso folder past the end") << pastEnd << QByteArray("SUB/RUN.SH") << none << damaged;
    const QString bigFolder = copy(iso, QStringLiteral("big-folder.iso"));
    patchFile(bigFolder, isoRecord(bigFolder, "SUB") + 10, bothEndian32(1u << 30));
    QTest::newRow("iso folder claiming 1 GB") << bigFolder << QByteArray("SUB/RUN.SH") << none << damaged;
    const QString longName = copy(iso, QStringLiteral("name-past-record.iso"));
    // +32 is the length of the name; 255 is more than the record has room for.
    patchFile(longName, isoRecord(longName, "RUN.SH;1") + 32, QByteArray(1, '\xff'));
    QTest::newRow("iso name running past its record") << longName << QByteArray("SUB/RUN.SH") << none << damaged;
    const QString bigRoot = copy(iso, QStringLiteral("big-root.iso"));
    // The root's record stands at byte 156 of the descriptor, and its length 10 further on, at
    // 166. Unlike SUB, the root is expected to be checked on opening.
    patchFile(bigRoot, 16 * 2048 + 166, bothEndian32(1u << 30));
    QTest::newRow("iso root claiming 1 GB") << bigRoot << QByteArray("START.SML") << damaged << none;
    // SUB's extent made the root's: a folder that holds itself is a damaged one, never listed.
    const QString loop = copy(iso, QStringLiteral("loop.iso"));
    QFile rootRecord(loop);
    // Takes the 8 bytes of the root's first block, in both byte orders, to be written over those
    // of SUB.
    QVERIFY(rootRecord.open(QIODevice::ReadOnly) && rootRecord.seek(16 * 2048 + 156 + 2));
    patchFile(loop, isoRecord(loop, "SUB") + 2, rootRecord.read(8));
    QTest::newRow("iso folder looping to the top") << loop << QByteArray("SUB/SUB/SUB/START.SML") << none << damaged;

    const QString cue = image(QStringLiteral("missing-bin.cue"));
    // There is no such file yet; patchFile() creates it.
    patchFile(cue, 0, "FILE \"gone.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    QTest::newRow("cue naming a missing bin") << cue << QByteArray("START.SML") << ImageProblem::NotFound << none;
    QTest::newRow("bin without its cue") << copy(image(QStringLiteral("disc.bin")), QStringLiteral("alone.bin"), 40960)
                                         << QByteArray("START.SML") << ImageProblem::NotFound << none;
    QTest::newRow("cue of garbage") << copy(iso, QStringLiteral("garbage.cue"), 4096) << QByteArray("START.SML")
                                    << damaged << none;
    // The footer is found through the last 12 bytes, which this cut takes away.
    QTest::newRow("nrg cut") << copy(image(QStringLiteral("disc.nrg")), QStringLiteral("cut.nrg"), isoSize / 2)
                             << QByteArray("START.SML") << damaged << none;
    // The footer's trailer points past the file's end; a chunk claims more than the footer holds.
    const QString nrg = image(QStringLiteral("disc.nrg"));
    const qint64 nrgSize = QFileInfo(nrg).size();
    const QString farFooter = copy(nrg, QStringLiteral("far-footer.nrg"));
    // The last 8 bytes are the big-endian offset of the chunks. As a signed number this one is
    // -65536, so a mere check for being too large would miss it.
    patchFile(farFooter, nrgSize - 8, QByteArray("\xff\xff\xff\xff\xff\xff\x00\x00", 8));
    QTest::newRow("nrg footer past the end") << farFooter << QByteArray("START.SML") << damaged << none;
    const QString longChunk = copy(nrg, QStringLiteral("long-chunk.nrg"));
    // Counted back over the trailer, END!, SINF and ETN2, which gives the start of ETN2; its
    // length is 4 bytes further on. The new value is 2147483647, the largest signed 32-bit number,
    // so adding to it in 32 bits would overflow.
    patchFile(longChunk, nrgSize - 12 - 8 - 12 - 40 + 4, QByteArray("\x7f\xff\xff\xff", 4));
    QTest::newRow("nrg chunk longer than its footer") << longChunk << QByteArray("START.SML") << damaged << none;
    // Footers whose chunks libcdio would trust: the disc's raw sectors (up to where its footer starts), then these
    // chunks and END!.
    QFile nrgFile(nrg);
    QVERIFY(nrgFile.open(QIODevice::ReadOnly) && nrgFile.seek(nrgSize - 8));
    // writeNrg() puts the length of the raw sectors here, so they can be copied without the
    // footer.
    const qint64 rawSize = qFromBigEndian<qint64>(nrgFile.read(8).constData());
    QVERIFY(rawSize > 0 && rawSize < nrgSize);
    auto bigEndian = [](quint64 value, int bytes) -> QByteArray {
        QByteArray out;
        for (int i = bytes - 1; i >= 0; --i)
            out += char(value >> (8 * i) & 0xff);
        return out;
    };
    // The length is that of data alone, without the 8 bytes of name and length.
    auto chunk = [&](const char* id, const QByteArray& data) -> QByteArray {
        return id + bigEndian(data.size(), 4) + data;
    };
    // Keeps the raw sectors, adds the given chunks, then END! and a trailer pointing back to
    // rawSize, where the chunks start. A footer built here is thus well formed apart from what its
    // row puts in.
    auto nero = [&](const QString& name, const QByteArray& chunks) {
        const QString to = copy(nrg, name, rawSize);
        QFile file(to);
        if (file.open(QIODevice::Append))
            file.write(chunks + chunk("END!", {}) + "NER5" + bigEndian(rawSize, 8));
        return to;
    };
    // The real track: start 0, its length, mode 0, first block 0; then, for more tracks, the same again.
    const QByteArray track = bigEndian(0, 8) + bigEndian(rawSize, 8) + bigEndian(0, 8) + bigEndian(0, 8);
    // The one footer built here that must open and read. It shows that nero() makes usable images,
    // so that the rows below fail for their own reason.
    QTest::newRow("nrg with a chunk libcdio skips")
        << nero(QStringLiteral("unknown-chunk.nrg"), chunk("ETN2", track) + chunk("TOCT", QByteArray(8, '\1')))
        << QByteArray("START.SML") << none << none;
    // A CD has at most 99 tracks. 101 entries of 32 bytes are 3232 bytes, still under the 4 KiB of
    // the footer row below, so the number of tracks is what gets tested.
    QTest::newRow("nrg of 101 tracks") << nero(QStringLiteral("101-tracks.nrg"), chunk("ETN2", track.repeated(101)))
                                       << QByteArray("START.SML") << damaged << none;
    // Each entry is 8 bytes: a control byte, track, index and a zero, then the position. The first
    // stands for the lead-in at -150. Entry 2 gives 0x41020000 at 20 and entry 3 gives 0x41020100
    // at 30, so a track takes two entries, index 0 and index 1. 300 entries make 2400 bytes.
    QByteArray cueTable = bigEndian(0x41000000, 4) + bigEndian(quint32(-150), 4);
    for (int entry = 1; entry < 300; ++entry)
        cueTable += bigEndian(0x41000000 | quint32(entry / 2 + 1) << 16 | quint32(entry % 2) << 8, 4) +
                    bigEndian(entry * 10, 4);
    QTest::newRow("nrg cue table of 300 entries")
        << nero(QStringLiteral("cue-300.nrg"), chunk("CUEX", cueTable)) << QByteArray("START.SML") << damaged << none;
    QTest::newRow("nrg cue table of one entry") << nero(QStringLiteral("cue-1.nrg"), chunk("CUEX", cueTable.first(8)))
                                                << QByteArray("START.SML") << damaged << none;
    // One pack of CD-Text is 18 bytes long, so 4 bytes do not hold even one.
    QTest::newRow("nrg with 4 bytes of CD-Text")
        << nero(QStringLiteral("cd-text.nrg"), chunk("ETN2", track) + chunk("CDTX", QByteArray(4, '\0')))
        << QByteArray("START.SML") << damaged << none;
    QTest::newRow("nrg with two track tables")
        << nero(QStringLiteral("two-tables.nrg"), chunk("ETN2", track) + chunk("ETN2", track))
        << QByteArray("START.SML") << damaged << none;
    QTest::newRow("nrg disc information shorter than its tracks")
        << nero(QStringLiteral("short-dao.nrg"), chunk("ETN2", track) + chunk("DAOX", QByteArray(22, '\0')))
        << QByteArray("START.SML") << damaged << none;
    // Starts 4096 bytes in but keeps the full length, so the track ends 4096 bytes behind the
    // start of the footer.
    QTest::newRow("nrg track past the footer")
        << nero(QStringLiteral("track-past.nrg"), chunk("ETN2", bigEndian(4096, 8) + track.mid(8)))
        << QByteArray("START.SML") << damaged << none;
    // The same kind of chunk as in the row that must open, just longer, so its size is what makes
    // the difference.
    QTest::newRow("nrg footer over 4 KiB")
        << nero(QStringLiteral("long-footer.nrg"), chunk("ETN2", track) + chunk("TOCT", QByteArray(5000, '\0')))
        << QByteArray("START.SML") << damaged << none;

    const QString zip = image(QStringLiteral("deflated.zip"));
    // The record that ends a zip has 22 bytes when there is no comment. A cut of 30 takes all of
    // it and 8 bytes of the directory before it.
    QTest::newRow("zip cut in its directory") << copy(zip, QStringLiteral("cut.zip"), QFileInfo(zip).size() - 30)
                                              << QByteArray("START.SML") << damaged << none;
    QTest::newRow("zip of garbage") << copy(iso, QStringLiteral("garbage.zip"), 70000) << QByteArray("START.SML")
                                    << damaged << none;
    QTest::newRow("zip, encrypted") << image(QStringLiteral("encrypted.zip")) << QByteArray("START.SML") << none
                                    << ImageProblem::Encrypted;
    // Stored, yet holding fewer bytes than it unpacks to.
    const QString shortStored = copy(image(QStringLiteral("stored.zip")), QStringLiteral("short-stored.zip"));
    {
        QFile file(shortStored);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // In the central directory a name follows 46 bytes of header. The directory is at the end
        // of the file, so the last hit is the one in it, behind the copies in the local headers
        // and contents.
        const qint64 central = bytes.lastIndexOf("START.SML") - 46;
        QVERIFY(central > 0);
        // +20 is the packed size, now 0; the unpacked size at +24 stays 19, which cannot be right
        // for a stored entry.
        patchFile(shortStored, central + 20, QByteArray(4, '\0'));
    }
    QTest::newRow("zip, stored entry with sizes that disagree")
        << shortStored << QByteArray("START.SML") << none << damaged;
    const QString claims4GB = copy(zip, QStringLiteral("claims-4gb.zip"));
    {
        QFile file(claims4GB);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const qint64 local = bytes.indexOf("START.SML") - 30;
        const qint64 central = bytes.lastIndexOf("START.SML") - 46;
        QVERIFY(local >= 0 && central > local);
        // The unpacked size is at +22 in the local header and at +24 in the central one,
        // little-endian, so this is 4294967280. All bits set would mean that the size is in a
        // zip64 field, hence a value slightly below.
        patchFile(claims4GB, local + 22, "\xf0\xff\xff\xff");
        patchFile(claims4GB, central + 24, "\xf0\xff\xff\xff");
    }
    QTest::newRow("zip entry claiming 4 GB") << claims4GB << QByteArray("START.SML") << none << ImageProblem::TooLarge;
    QTest::newRow("zip entry that is a link") << zip << QByteArray("SUB/LINK") << none << ImageProblem::NotAFile;
    // The music entry's sizes (local and central) made 16 KiB: it unpacks to far more than it claims.
    const QString bomb = copy(zip, QStringLiteral("bomb.zip"));
    {
        QFile file(bomb);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const qint64 local = bytes.indexOf("MP3/A1.MP3") - 30;
        // The local header is 30 bytes and the name 10, so searching from local + 40 skips the
        // first hit.
        const qint64 central = bytes.indexOf("MP3/A1.MP3", local + 40) - 46;
        QVERIFY(local >= 0 && central > local);
        // Little-endian 0x4000, which is 16384, while the data unpacks to 307217 bytes. The length
        // is given because of the zero bytes.
        const QByteArray size("\x00\x40\x00\x00", 4);
        patchFile(bomb, local + 22, size);
        patchFile(bomb, central + 24, size);
    }
    QTest::newRow("zip entry unpacking past its size") << bomb << QByteArray("MP3/A1.MP3") << none << damaged;

    const QString sevenZip = image(QStringLiteral("solid.7z"));
    // A 7z archive has its directory at the end, so half of the file has lost it.
    QTest::newRow("7z cut") << copy(sevenZip, QStringLiteral("cut.7z"), QFileInfo(sevenZip).size() / 2)
                            << QByteArray("START.SML") << damaged << none;
    QTest::newRow("7z of garbage") << copy(iso, QStringLiteral("garbage.7z"), 70000) << QByteArray("START.SML")
                                   << damaged << none;
    // Solid: the header pass already meets the encrypted data.
    QTest::newRow("7z, encrypted") << image(QStringLiteral("encrypted.7z")) << QByteArray("START.SML")
                                   << ImageProblem::Encrypted << none;
    QTest::newRow("7z, names encrypted") << image(QStringLiteral("hidden-names.7z")) << QByteArray("START.SML")
                                         << ImageProblem::Encrypted << none;

    const QString fifo = image(QStringLiteral("fifo.iso"));
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    // A plain open() for reading waits until someone writes to the fifo, so a reader that does not
    // look at the file type first would hang here.
    QTest::newRow("fifo named like an image") << fifo << QByteArray("START.SML") << ImageProblem::NotAFile << none;
    QTest::newRow("no such image") << image(QStringLiteral("none.iso")) << QByteArray("START.SML")
                                   << ImageProblem::NotFound << none;
}

void TestImageReaders::damagedInputs()
{
    QFETCH(QString, image);
    QFETCH(QByteArray, entry);
    QFETCH(ImageProblem, openProblem);
    QFETCH(ImageProblem, readProblem);

    // Taken after the data slot has made all copies, so any difference at the end comes from
    // opening and reading.
    const QStringList before = filesBelow(m_dir.path());
    const OpenedImage opened = ImageReader::open(QFile::encodeName(image));
    QCOMPARE(opened.problem, openProblem);
    // A reader must come with no problem, and a problem with no reader.
    QCOMPARE(bool(opened.reader), openProblem == ImageProblem::None);
    if (opened.reader) {
        ImageProblem problem = ImageProblem::None;
        const QByteArray bytes = opened.reader->read(entry, MaxBytes, &problem);
        QCOMPARE(problem, readProblem);
        // A failed read must not hand out the part it got; none of the entries read here is empty,
        // so empty means failure.
        QCOMPARE(bytes.isEmpty(), readProblem != ImageProblem::None);
        // Music streams have no size limit: a stream over an entry too large to read whole is fine.
        if (readProblem != ImageProblem::TooLarge) {
            QCOMPARE(bool(opened.reader->stream(entry, &problem)), readProblem == ImageProblem::None);
            QCOMPARE(problem, readProblem);
        }
    }
    // These two conditions pick one row each, missing-bin.cue and alone.bin. The detail has to
    // name the file that is missing, not the one that was opened.
    if (openProblem == ImageProblem::NotFound && image.endsWith(QStringLiteral(".cue")))
        QCOMPARE(opened.detail, QStringLiteral("gone.bin"));
    if (openProblem == ImageProblem::NotFound && image.endsWith(QStringLiteral(".bin")))
        QCOMPARE(opened.detail, QStringLiteral("alone.cue"));
    // Readers work in place, so nothing unpacked or temporary may be left beside the images, even
    // after an error.
    QCOMPARE(filesBelow(m_dir.path()), before);
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestImageReaders)
#include "test_image_readers.moc"
