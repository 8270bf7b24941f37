// Copies for the desktop in a private runtime folder, made from a publication folder standing in for an image:
// what is copied and how it is named, its removal, the leftovers of a run that is gone, and what is refused.
#include "FolderPublication.h"
#include "ImageMaker.h"
#include "PublicationOpener.h"
#include "RuntimeCopies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives a name the bytes it would have on a GBK disc. GB18030 keeps GBK's two-byte codes for the
// Chinese characters used here, so its output can stand for a GBK name.
QByteArray gbk(const QString& text)
{
    // Asked for by name because GB18030 is not one of QStringConverter's built-in encodings;
    // whether it is found depends on the converters this Qt build has.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Makes the missing parent folders, writes the bytes and sets the mode last. True means that the
// whole content was written, the file closed and the mode set, so a QVERIFY around a call covers
// the complete step.
bool writeFile(const QByteArray& path, const QByteArray& bytes, mode_t mode = 0644)
{
    // Starts at index 1 to pass over the root's slash: for "/t/exe/a" it makes "/t", then
    // "/t/exe". The results of mkdir are ignored since most parents exist already; a folder that
    // could not be made shows up when the open below fails.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    // By bytes: a GBK name has no QString that would give it back.
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    // A short write counts as a failure too, since the sizes are compared.
    const bool written = ::write(file, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close comes first in the chain so that the descriptor is released even after a failed write.
    // chmod sets the exact mode, which the mode given to open would not do under a umask.
    return ::close(file) == 0 && written && ::chmod(path.constData(), mode) == 0;
}

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// and keeps the permission bits with setuid, setgid and sticky; -1 means the path could not be
// examined.
int modeOf(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Every file below folder with its mode in octal, the lock left out: "exe/a.exe 700".
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Without FollowSymlinks the iterator does not descend into linked folders. Hidden and System
    // bring in dot files and dangling links, so an unexpected leftover of that kind appears in the
    // comparison. Empty folders do not appear, since the filter asks for files.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        // The comparison is with the whole relative path, so just the lock at the top is left out;
        // an "exe/.lock" would be listed.
        if (relative != u".lock")
            files.append(relative + u' ' + QString::number(modeOf(QFile::encodeName(path)), 8));
    }
    // The iterator promises no order. Expected lists must therefore be written in QString order,
    // which puts "exe/readme.txt" before "exe/数据" and that before "exe/片头执行.exe".
    files.sort();
    return files;
}

// Names, not paths, of the private folders in a runtime folder, sorted so that they can be
// compared with a list. Other entries there do not match the pattern and go unnoticed.
QStringList copyFolders(const QString& runtime)
{
    QStringList folders = QDir(runtime).entryList({u"folio-*"_qs}, QDir::Dirs | QDir::Hidden | QDir::System);
    folders.sort();
    return folders;
}

// The length is given because the content has a zero byte in it, where a plain C string would end:
// 2 + 1 + 1 + 7 = 11 bytes. The size limits in refused_data count on this.
const QByteArray Program("MZ\x90\0program", 11);

// An ISO 9660 folder, by its directory record's extent and size.
struct IsoFolder {
    // Counted in blocks of 2048 bytes, while bytes is a plain length. Both stay 0 when the record
    // cannot be reached.
    qint64 extent = 0;
    qint64 bytes = 0;
};

// Skips the record's first two bytes, its length and the extended attribute length, to reach the
// extent and the size.
IsoFolder folderOf(QFile& image, qint64 record)
{
    if (!image.seek(record + 2))
        return {};
    // Either number takes eight bytes, first little-endian and then big-endian, so the
    // little-endian halves lie at 0 and 8.
    const QByteArray both = image.read(16); // extent and size, both-endian
    return {qFromLittleEndian<quint32>(both.constData()), qFromLittleEndian<quint32>(both.constData() + 8)};
}

// The folder's directory records by name as stored, at their offsets in the image.
QHash<QByteArray, qint64> recordsOf(QFile& image, IsoFolder folder)
{
    // The values are offsets from the start of the image, not of the folder, so a caller can seek
    // to a record and overwrite it.
    QHash<QByteArray, qint64> records;
    if (!image.seek(folder.extent * 2048))
        return records;
    const QByteArray bytes = image.read(folder.bytes);
    // A record has 33 fixed bytes before its name, the last of them the name's length. The
    // condition keeps that length byte within what was read.
    for (qsizetype at = 0; at + 33 < bytes.size();) {
        const int length = quint8(bytes[at]);
        // Records do not cross a block's end; the rest of the block is zero. A zero length
        // therefore moves on to the next block: from 300 to 2048, from 2100 to 4096.
        if (length == 0) {
            at = (at / 2048 + 1) * 2048;
            continue;
        }
        records.insert(bytes.mid(at + 33, quint8(bytes[at + 32])), folder.extent * 2048 + at);
        at += length;
    }
    return records;
}

} // namespace

// The publication opened in initTestCase is shared by the tests that copy from a folder, which
// just read it. Every test makes its own runtime folder, so the counts and listings start from
// nothing. The two image tests go through openPublication instead and reach the copies by
// localFile.
class TestRuntimeCopies : public QObject {
    Q_OBJECT

    QTemporaryDir m_source;
    // Reads from m_source, so it has to be closed before that folder is deleted.
    std::unique_ptr<FolderPublication> m_publication;

    // The result is handed on unchecked: missingOrFolderNotCopied needs a resource that does not
    // exist.
    Resource find(const QString& name) const { return m_publication->find(PublicationPath::fromResourceName(name)); }

private Q_SLOTS:
    // The sizes matter to the limits tested below: the exe folder holds 11 + 7 + 4 = 22 bytes in
    // three files and one subfolder, and each video has 10 bytes.
    void initTestCase()
    {
        const QByteArray top = QFile::encodeName(m_source.path());
        // The program's name is stored in GBK bytes, as on a disc without Joliet names.
        QVERIFY(writeFile(top + "/exe/" + gbk(u"片头执行.exe"_qs), Program, 0755));
        // Readable by others here, yet expected as 600 in the copy: the copy takes the execute bit
        // from the source and not the rest of the mode.
        QVERIFY(writeFile(top + "/exe/readme.txt", "read me", 0644));
        QVERIFY(writeFile(top + "/exe/" + gbk(u"数据"_qs) + "/1.dat", "data", 0644));
        QVERIFY(writeFile(top + "/avi/01-01-1.avi", "RIFF video", 0644));
        QVERIFY(writeFile(top + "/avi/01-01-2.avi", "RIFF other", 0644));
        m_publication = FolderPublication::open(top);
        QVERIFY(m_publication);
    }

    // The names in GBK bytes are beyond QTemporaryDir.
    void cleanupTestCase()
    {
        m_publication.reset();
        const auto remove = [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); };
        // FTW_DEPTH hands over a folder after its contents, when it is empty and can be removed;
        // FTW_PHYS takes links themselves instead of following them. A failed remove returns
        // nonzero, which stops the walk and becomes the compared result.
        QCOMPARE(::nftw(QFile::encodeName(m_source.path()).constData(), remove, 16, FTW_DEPTH | FTW_PHYS), 0);
    }

    // The files column is the complete content of the private folder, so a row fails on a file too
    // many as well as on a missing one.
    void copies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("program");
        QTest::addColumn<QString>("copied"); // the copy's name below the private folder
        QTest::addColumn<QStringList>("files");
        QTest::newRow("program: its folder, names decoded, execute bit kept")
            << u"exe/片头执行.exe"_qs << true << u"exe/片头执行.exe"_qs
            << QStringList{u"exe/readme.txt 600"_qs, u"exe/数据/1.dat 600"_qs, u"exe/片头执行.exe 700"_qs};
        // The lookup ignores case, but the copy carries the stored spelling, so the path handed to
        // the desktop is the same as in the row above.
        QTest::newRow("asked ignoring case")
            << u"EXE/片头执行.EXE"_qs << true << u"exe/片头执行.exe"_qs
            << QStringList{u"exe/readme.txt 600"_qs, u"exe/数据/1.dat 600"_qs, u"exe/片头执行.exe 700"_qs};
        // The second video in the same folder is missing from the list on purpose: a document is
        // copied without its neighbours.
        QTest::newRow("video alone") << u"avi/01-01-1.avi"_qs << false << u"avi/01-01-1.avi"_qs
                                     << QStringList{u"avi/01-01-1.avi 600"_qs};
    }

    void copies()
    {
        QFETCH(QString, name);
        QFETCH(bool, program);
        QFETCH(QString, copied);
        QFETCH(QStringList, files);
        QTemporaryDir runtime;
        RuntimeCopies copies(QFile::encodeName(runtime.path()));
        QVERIFY(copies.folder().isEmpty());
        QVERIFY(copyFolders(runtime.path()).isEmpty()); // nothing before the first copy

        // The use decides how much is copied: Program brings the whole folder of the file,
        // Document the file alone.
        const Resource resource = find(name);
        const std::optional<LocalFile> local =
            copies.copy(*m_publication, resource, program ? LocalFileUse::Program : LocalFileUse::Document);
        QVERIFY2(local, qPrintable(copies.problem()));
        QVERIFY(copies.problem().isEmpty());
        const QString folder = QFile::decodeName(copies.folder());
        QCOMPARE(copyFolders(runtime.path()), QStringList{QFileInfo(folder).fileName()});
        // Closed to other users, as the copies inside are with 600 and 700.
        QCOMPARE(modeOf(copies.folder()), 0700);
        QCOMPARE(filesBelow(folder), files);
        // The copy's path is in UTF-8 whatever bytes the source name had, so the desktop gets a
        // name that it can show and open.
        QCOMPARE(local->nativePath, copies.folder() + '/' + copied.toUtf8());
        QCOMPARE(local->url, QUrl::fromLocalFile(folder + u'/' + copied));
        // Opened through the returned path and not one put together here, which proves that the
        // path leads to the copied content.
        QFile copy(QFile::decodeName(local->nativePath));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), m_publication->read(resource, 1 << 20));

        // Asked again, the same file; a second file goes into the same folder.
        QCOMPARE(copies.copy(*m_publication, resource, LocalFileUse::Document)->nativePath, local->nativePath);
        QVERIFY(copies.copy(*m_publication, find(u"avi/01-01-2.avi"_qs), LocalFileUse::Document));
        QCOMPARE(copyFolders(runtime.path()).size(), 1);
    }

    // startingMs is how long a handed-over copy is regarded as still being opened. With 0 the end
    // of the run deletes the folder; with 60000 the end comes well within the minute and the
    // folder has to stay.
    void removedWhenTheRunEnds_data()
    {
        QTest::addColumn<qint64>("startingMs");
        QTest::addColumn<bool>("leftForTheNextStart");
        QTest::newRow("handed over a while ago") << qint64(0) << false;
        // The outro's program: the run ends right after the desktop was given it.
        QTest::newRow("handed over just before the end") << qint64(60000) << true;
    }

    void removedWhenTheRunEnds()
    {
        QFETCH(qint64, startingMs);
        QFETCH(bool, leftForTheNextStart);
        QTemporaryDir runtime;
        QByteArray folder;
        {
            // The inner block is the run: leaving it destroys the copies object, and with it
            // whatever the destructor decides to delete.
            RuntimeCopies::Limits limits;
            limits.startingMs = startingMs;
            RuntimeCopies copies(QFile::encodeName(runtime.path()), limits);
            QVERIFY(copies.copy(*m_publication, find(u"exe/片头执行.exe"_qs), LocalFileUse::Program));
            // Kept outside the block, as the path is still needed after the object is gone.
            folder = copies.folder();
            QVERIFY(QFileInfo::exists(QFile::decodeName(folder)));
        }
        QCOMPARE(QFileInfo::exists(QFile::decodeName(folder)), leftForTheNextStart);
        // In the first row there is nothing left to sweep, which must do no harm; in the second
        // the sweep has to find the ended run's folder and take it.
        RuntimeCopies::removeLeftovers(QFile::encodeName(runtime.path()));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(folder)));
        // The filter includes hidden entries, so a forgotten lock file would fail the check too.
        QVERIFY(QDir(runtime.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }

    // A folder whose lock is free was left by a run that is gone; one whose lock is held belongs to a run going
    // on; one without a lock is not the player's.
    void leftoversOfRunsThatAreGone()
    {
        QTemporaryDir runtime;
        QTemporaryDir outside;
        const QByteArray top = QFile::encodeName(runtime.path());
        const QByteArray elsewhere = QFile::encodeName(outside.path());
        // The target of both links below. Deleting a leftover must take away the links and leave
        // what they lead to.
        QVERIFY(writeFile(elsewhere + "/keep.txt", "not the player's"));
        // An empty lock file that nobody holds: this is what marks the folder as the remains of an
        // ended run.
        QVERIFY(writeFile(top + "/folio-gone01/.lock", {}, 0600));
        QVERIFY(writeFile(top + "/folio-gone01/exe/a.exe", Program, 0700));
        QCOMPARE(::symlink(QByteArray(elsewhere + "/keep.txt").constData(),
                           QByteArray(top + "/folio-gone01/exe/file-link").constData()),
                 0);
        // A link to a folder is the riskier case: a recursive removal that followed it would empty
        // the folder outside.
        QCOMPARE(::symlink(elsewhere.constData(), QByteArray(top + "/folio-gone01/folder-link").constData()), 0);
        QVERIFY(writeFile(top + "/folio-other1/notes.txt", "no lock"));
        QVERIFY(writeFile(top + "/folio-held01/.lock", {}, 0600));
        // flock belongs to the opened file, not to the process, so a second open of the lock in
        // this same process conflicts with this one. That lets one process play both the running
        // player and the sweeper.
        const int held = ::open(QByteArray(top + "/folio-held01/.lock").constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);

        // A real run beside the imitated ones: its folder must survive a sweep made while the
        // object lives.
        RuntimeCopies live(top);
        QVERIFY(live.copy(*m_publication, find(u"avi/01-01-1.avi"_qs), LocalFileUse::Document));
        const QString liveFolder = QFileInfo(QFile::decodeName(live.folder())).fileName();

        RuntimeCopies::removeLeftovers(top);
        QStringList expected{u"folio-held01"_qs, u"folio-other1"_qs, liveFolder};
        // The live folder's name is not known beforehand, so its place among the others is settled
        // by sorting, as copyFolders does.
        expected.sort();
        QCOMPARE(copyFolders(runtime.path()), expected);
        QCOMPARE(filesBelow(QFile::decodeName(elsewhere)), QStringList{u"keep.txt 644"_qs});
        QFile kept(QFile::decodeName(elsewhere + "/keep.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not the player's"));
        QVERIFY(QFileInfo::exists(QFile::decodeName(live.folder()) + u"/avi/01-01-1.avi"));

        // Once its run has ended, the held one goes too.
        ::close(held);
        // The descriptor just closed was the sole one for that lock, so closing it released the
        // lock and the folder now looks like that of an ended run. The folder without a lock is
        // still expected to stay.
        RuntimeCopies::removeLeftovers(top);
        expected.removeOne(u"folio-held01"_qs);
        QCOMPARE(copyFolders(runtime.path()), expected);
    }

    // A row breaks one condition and leaves the others generous, so the refusal can have just one
    // cause.
    void refused_data()
    {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("program");
        const qint64 plenty = qint64(1) << 30;
        QTest::newRow("no runtime folder: never a shared one")
            << false << plenty << 10 << u"avi/01-01-1.avi"_qs << false;
        // 22 bytes against a limit of 20: no single file is too big, their sum is.
        QTest::newRow("program folder over the size") << true << qint64(20) << 10 << u"exe/片头执行.exe"_qs << true;
        // Three files and a subfolder against a limit of two entries.
        QTest::newRow("program folder over the count") << true << plenty << 2 << u"exe/片头执行.exe"_qs << true;
        // One video of 10 bytes against a limit of 5.
        QTest::newRow("file over the size") << true << qint64(5) << 10 << u"avi/01-01-1.avi"_qs << false;
    }

    // A clear reason, and nothing written.
    void refused()
    {
        QFETCH(bool, runtimeFolder);
        QFETCH(qint64, maxBytes);
        QFETCH(int, maxEntries);
        QFETCH(QString, name);
        QFETCH(bool, program);
        QTemporaryDir runtime;
        RuntimeCopies::Limits limits;
        limits.bytes = maxBytes;
        limits.entries = maxEntries;
        // An empty path stands for a session without a runtime folder.
        RuntimeCopies copies(runtimeFolder ? QFile::encodeName(runtime.path()) : QByteArray(), limits);
        QVERIFY(!copies.copy(*m_publication, find(name), program ? LocalFileUse::Program : LocalFileUse::Document));
        // The reason has to name the file asked for, without its folder: "片头执行.exe" for
        // "exe/片头执行.exe".
        QVERIFY2(copies.problem().contains(name.section(u'/', -1)), qPrintable(copies.problem()));
        QVERIFY(copies.folder().isEmpty());
        QVERIFY(QDir(runtime.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }

    // The names asked for differ in case from the stored ones in the first row; the lists show the
    // stored spelling.
    void fromAnImage_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("program");
        QTest::addColumn<QStringList>("files");
        // The link beside the program leads to the top of the image: not copied.
        QTest::newRow("program from a Rock Ridge image, with its folder")
            << u"r.iso"_qs << u"sub/run.sh"_qs << true
            << QStringList{u"SUB/DEEP/X.TXT 600"_qs, u"SUB/RUN.SH 700"_qs, u"SUB/测试文件名.TXT 600"_qs};
        QTest::newRow("document with a GBK name from a zip")
            << u"deflated.zip"_qs << u"SUB/测试文件名.TXT"_qs << false << QStringList{u"SUB/测试文件名.TXT 600"_qs};
    }

    // The image's own copies: in the runtime folder the environment names; just made, they outlive the
    // publication until the next start's sweep.
    void fromAnImage()
    {
        QFETCH(QString, image);
        QFETCH(QString, name);
        QFETCH(bool, program);
        QFETCH(QStringList, files);
        QTemporaryDir work;
        QTemporaryDir runtime;
        const ImageMaker maker(work.path());
        const QString failure = maker.make(image);
        // make answers with the reason for a failure, so an empty text is success.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        OpenedPublication opened = openPublication(QFile::encodeName(maker.path(image)));
        // Put back right after opening, before a check can leave the function, so that a failure
        // does not pass this folder on to later tests. The copy made further down still lands in
        // it, so the folder is fixed when the publication is opened.
        qputenv("XDG_RUNTIME_DIR", before);
        QVERIFY(opened.publication);
        const Resource resource = opened.publication->find(PublicationPath::fromText(name));
        const std::optional<LocalFile> local =
            opened.publication->localFile(resource, program ? LocalFileUse::Program : LocalFileUse::Document);
        QVERIFY2(local, qPrintable(opened.publication->localFileProblem()));
        const QStringList folders = copyFolders(runtime.path());
        QCOMPARE(folders.size(), 1);
        const QString folder = runtime.filePath(folders.first());
        QCOMPARE(filesBelow(folder), files);
        QFile copy(QFile::decodeName(local->nativePath));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), opened.publication->read(resource, 1 << 20));
        // Closing the publication ends its run and frees the lock; without that the sweep below
        // would have to leave the folder alone.
        opened.publication.reset();
        RuntimeCopies::removeLeftovers(QFile::encodeName(runtime.path()));
        QVERIFY(copyFolders(runtime.path()).isEmpty());
    }

    // A run copies at most the limit in all, however many copies make it up.
    void sizeLimitHoldsForTheRun()
    {
        QTemporaryDir runtime;
        RuntimeCopies::Limits limits;
        limits.bytes = 15; // each video is 10 bytes
        RuntimeCopies copies(QFile::encodeName(runtime.path()), limits);
        const std::optional<LocalFile> first =
            copies.copy(*m_publication, find(u"avi/01-01-1.avi"_qs), LocalFileUse::Document);
        QVERIFY2(first, qPrintable(copies.problem()));
        // The same file again adds nothing.
        QVERIFY(copies.copy(*m_publication, find(u"avi/01-01-1.avi"_qs), LocalFileUse::Document));
        // The second video would fit by itself, but 10 + 10 = 20 exceeds 15.
        QVERIFY(!copies.copy(*m_publication, find(u"avi/01-01-2.avi"_qs), LocalFileUse::Document));
        // Besides the file's name the text must speak of this reading as a whole, which tells the
        // reader that the sum was too large and not the file.
        QVERIFY2(copies.problem().contains(u"01-01-2.avi"_qs) && copies.problem().contains(u"这次阅读"_qs),
                 qPrintable(copies.problem()));
        // The refused copy leaves no partial file, and the earlier one stays usable.
        QCOMPARE(filesBelow(QFile::decodeName(copies.folder())), QStringList{u"avi/01-01-1.avi 600"_qs});
    }

    // A program's folder on a hostile disc: every folder but the first of each level holds what the first holds
    // (their records name its extent), which makes 27 roads to one file, and a few more levels billions. Each
    // folder is copied once.
    void folderMetAgainIsCopiedOnce()
    {
        QTemporaryDir work;
        const QByteArray source = QFile::encodeName(work.filePath(u"source"_qs));
        QVERIFY(writeFile(source + "/START.SML", "<xml/>"));
        QVERIFY(writeFile(source + "/EXE/RUN.EXE", Program, 0755));
        // Creates the first folder of every level on the way; the others made below are empty
        // until their records are changed.
        QVERIFY(writeFile(source + "/EXE/A0/B0/C0/X.TXT", "x"));
        for (const char* folder : {"/EXE/A1", "/EXE/A2", "/EXE/A0/B1", "/EXE/A0/B2", "/EXE/A0/B0/C1", "/EXE/A0/B0/C2"})
            QVERIFY(QDir().mkpath(QFile::decodeName(source + folder)));
        const QString image = work.filePath(u"r.iso"_qs);
        const QString failure = ImageMaker::makeImage(QFile::decodeName(source), image);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        {
            // Works on the finished image, since a folder tree on disk cannot be made to share
            // folders like this. The block closes the file, which flushes the changes before the
            // image is opened as a publication.
            QFile file(image);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The top's record lies in the primary volume descriptor, at byte 156 of block 16.
            IsoFolder folder = folderOf(file, recordsOf(file, folderOf(file, 16 * 2048 + 156)).value("EXE"));
            // At level A, the 16 bytes of extent and size in A0's record are written over those of
            // A1 and A2; then the loop goes down into A0 and does the same for B, and so on.
            // Changing B1 and B2 once is enough, as A1 and A2 now show the same folder: 3 * 3 * 3
            // = 27 paths to X.TXT.
            for (const char level : {'A', 'B', 'C'}) {
                const QHash<QByteArray, qint64> records = recordsOf(file, folder);
                const qint64 first = records.value(QByteArray(1, level) + '0', -1);
                // -1 stands for a name that was not found, so the check stops the test before
                // anything is written to a wrong place.
                QVERIFY(first > 0 && file.seek(first + 2));
                const QByteArray place = file.read(16);
                for (const char n : {'1', '2'}) {
                    const qint64 other = records.value(QByteArray(1, level) + n, -1);
                    QVERIFY(other > 0 && file.seek(other + 2));
                    QCOMPARE(file.write(place), qint64(16));
                }
                folder = folderOf(file, first);
            }
        }
        QTemporaryDir runtime;
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        OpenedPublication opened = openPublication(QFile::encodeName(image));
        qputenv("XDG_RUNTIME_DIR", before);
        QVERIFY2(opened.publication, qPrintable(opened.problem.text));
        const Resource program = opened.publication->find(PublicationPath::fromText(u"EXE/RUN.EXE"_qs));
        const std::optional<LocalFile> local = opened.publication->localFile(program, LocalFileUse::Program);
        QVERIFY2(local, qPrintable(opened.publication->localFileProblem()));
        const QStringList folders = copyFolders(runtime.path());
        QCOMPARE(folders.size(), 1);
        // One path to X.TXT remains, the one through the first folder of each level. The program
        // beside them is still copied.
        QCOMPARE(filesBelow(runtime.filePath(folders.first())),
                 QStringList({u"EXE/A0/B0/C0/X.TXT 600"_qs, u"EXE/RUN.EXE 700"_qs}));
        opened.publication.reset();
        RuntimeCopies::removeLeftovers(QFile::encodeName(runtime.path()));
    }

    // Neither case counts as a problem to report: copy gives nothing, problem() stays empty and no
    // private folder is made. In refused() the same empty result comes with a reason.
    void missingOrFolderNotCopied()
    {
        QTemporaryDir runtime;
        RuntimeCopies copies(QFile::encodeName(runtime.path()));
        QVERIFY(!copies.copy(*m_publication, find(u"avi/none.avi"_qs), LocalFileUse::Document));
        QVERIFY(!copies.copy(*m_publication, find(u"avi"_qs), LocalFileUse::Program));
        QVERIFY(copies.problem().isEmpty());
        QVERIFY(copies.folder().isEmpty());
    }
};

// The copies need no window, so the tests run with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestRuntimeCopies)
#include "test_runtime_copies.moc"
