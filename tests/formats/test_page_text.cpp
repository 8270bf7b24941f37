/*
 * Checks that protected text pages survive being written and read back byte for byte, and that a
 * page which cannot be read in full gives an empty result with a status, not partial text. Pages
 * come from the writer itself, from libzip directly, from common archive programs and from the
 * command line tool. Helpers at the top build, patch and measure such files. A slot ending in
 * _data fills a table of rows, and the slot of the same name then runs once per row. Rows that
 * need prepared files put them in one temporary folder shared by the whole run, while most tests
 * make their own.
 */
#include "PageText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <sys/resource.h>

#include <functional>

namespace {

// makeZip passes the same characters to libzip as a plain C string, so the two must be changed
// together or the archives it makes stop opening with this password.
const QString Password = QStringLiteral("kpdwmv80694153");

QByteArray gbk(const QString& text)
{
    // GB18030 extends GBK with four-byte sequences, so one encoder serves both the ordinary
    // Chinese rows and the row with a character GBK lacks.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QByteArray utf8WithBom(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Letters that deflate cannot shrink much, so the compressed payload is large enough to tamper with.
QByteArray noise(qsizetype size)
{
    // The fixed seed gives the same letters on every run, so a byte changed at a given position
    // hits the same content each time. One of 26 letters carries about 4.7 bits, so deflate cannot
    // get far below 60% of the size.
    QRandomGenerator generator(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char('a' + generator.bounded(26));
    return bytes;
}

// A failed check here marks the running test as failed but returns from this helper alone; the
// caller carries on. The file is closed on return, so a program started afterwards sees all the
// bytes.
void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Streams a repeated pattern into libzip, so a huge entry costs the test no memory.
struct Zeros {
    zip_uint64_t size = 0;
    zip_uint64_t offset = 0;
    QByteArray pattern;
    // Must be set up with zip_error_init before libzip calls the callback and released after its
    // last call; makeZip does both.
    zip_error_t error;
};

// libzip drives this with one command at a time. The meaning of data and length depends on the
// command: a buffer to fill for a read, a zip_stat_t for a stat, room for error codes for an
// error.
zip_int64_t zerosCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* zeros = static_cast<Zeros*>(state);
    switch (command) {
    // Rewinding on open lets libzip read the source again from its first byte.
    case ZIP_SOURCE_OPEN:
        zeros->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // At the end the remainder is 0, so the read returns 0, which libzip takes as the end of
        // the data.
        const zip_uint64_t n = std::min(length, zeros->size - zeros->offset);
        auto* out = static_cast<char*>(data);
        // The position within the pattern comes from the offset in the whole entry, not in this
        // buffer, so the pattern runs on unbroken between reads. With "ab\n", a read that starts
        // at offset 8192 begins with the newline, as 8192 % 3 is 2.
        for (zip_uint64_t i = 0; i < n; ++i)
            out[i] = zeros->pattern.isEmpty() ? '\0'
                                              : zeros->pattern[qsizetype((zeros->offset + i) % zeros->pattern.size())];
        zeros->offset += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_STAT: {
        // The macro checks that the buffer can hold a zip_stat_t; if not, it records the error and
        // gives null.
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &zeros->error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        // libzip uses just the fields flagged as valid, so a field filled in below without its
        // flag would be ignored.
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        stat->size = zeros->size;
        stat->mtime = time(nullptr);
        return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&zeros->error, data, length);
    // No seek command is listed, so libzip treats this as a source to be read from front to back.
    // The -1 ends the argument list and must stay last.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    // Close and free arrive here. There is nothing to release, because the state lives on the
    // stack of makeZip.
    default:
        return 0;
    }
}

// Builds archives through libzip directly, for the kinds writePageFile never makes.
struct ZipEntry {
    QByteArray name = "page.txt";
    QByteArray bytes;
    zip_uint64_t zeros = 0; // when set, the entry is this many bytes of pattern (or zeros) instead of bytes
    // Read just when zeros is set; alone it has no effect, and bytes is used instead.
    QByteArray pattern;
    zip_uint16_t encryption = ZIP_EM_AES_256;
    zip_int32_t compression = ZIP_CM_DEFLATE;
    // When set, name is the one other field that counts: contents, compression and encryption are
    // passed over.
    bool directory = false;
};

// Gives true once the archive is on disk. Any earlier failure leaves index at -1 or makes
// zip_close fail, and both lead to the discard below.
bool makeZip(const QString& path, const ZipEntry& entry)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    // libzip reads its sources in zip_close, not when they are added, so this object must outlive
    // that call. The same goes for entry.bytes, which zip_source_buffer neither copies nor frees
    // when its last argument is 0.
    Zeros zeros;
    zeros.size = entry.zeros;
    zeros.pattern = entry.pattern;
    zip_error_init(&zeros.error);
    zip_int64_t index = -1;
    if (entry.directory) {
        index = zip_dir_add(archive, entry.name.constData(), 0);
    } else {
        zip_source_t* source = entry.zeros ? zip_source_function(archive, zerosCallback, &zeros)
                                           : zip_source_buffer(archive, entry.bytes.constData(), entry.bytes.size(), 0);
        // Adding the entry hands the source over to the archive, but on failure it still belongs
        // to the caller and must be freed here. A null source leaves index at -1.
        if (source && (index = zip_file_add(archive, entry.name.constData(), source, 0)) < 0)
            zip_source_free(source);
        if (index >= 0 && (zip_set_file_compression(archive, index, entry.compression, 0) != 0 ||
                           (entry.encryption != ZIP_EM_NONE &&
                            zip_file_set_encryption(archive, index, entry.encryption, "kpdwmv80694153") != 0)))
            index = -1;
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded; after a
    // successful one the handle is gone and must not be touched. With index below 0 the close is
    // skipped and nothing is written.
    const bool done = index >= 0 && zip_close(archive) == 0;
    if (!done)
        zip_discard(archive);
    // Has to come after the close or discard, since libzip may still call the callback, which uses
    // this error, until then.
    zip_error_fini(&zeros.error);
    return done;
}

// Needs four bytes from at onwards. Each goes through quint8 first, because a signed char of 0x80
// would widen to 0xFFFFFF80 and overwrite the higher bytes. The bytes 10 27 00 00 (hex) give
// 0x2710, or 10000.
quint32 readLe32(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16 |
           quint32(quint8(bytes[at + 3])) << 24;
}

void writeLe32(QByteArray& bytes, qsizetype at, quint32 value)
{
    // Lowest byte first: 1000 is 0x3E8 and is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// Rewrites the uncompressed size of the only entry in both its local and central headers.
bool declareSize(const QString& path, quint32 size)
{
    QByteArray bytes = fileBytes(path);
    // The end record sits at the tail of the archive, so the search runs backwards; entry data
    // that happens to hold the same four bytes is not met first.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06"));
    if (end < 0 || !bytes.startsWith("PK\x03\x04"))
        return false;
    // The end record keeps the offset of the central directory 16 bytes in.
    const qsizetype central = readLe32(bytes, end + 16);
    if (!bytes.mid(central).startsWith("PK\x01\x02"))
        return false;
    // With a single entry the local header starts at byte 0. Both fields are overwritten in place,
    // so no offset moves and the compressed data stays as it was; the stated size is all that
    // changes.
    writeLe32(bytes, 22, size);
    writeLe32(bytes, central + 24, size);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Asks libzip directly, so the writer is not judged by its own reader. Any failure gives
// ZIP_EM_UNKNOWN, which cannot pass for AES-256 in the caller's comparison.
zip_uint16_t encryptionOf(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return ZIP_EM_UNKNOWN;
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool found = zip_stat_index(archive, 0, 0, &stat) == 0;
    // The method was copied into stat, so it can still be read after the archive is gone.
    zip_discard(archive);
    return found ? stat.encryption_method : ZIP_EM_UNKNOWN;
}

// A page of exactly size bytes: GBK lines ending in CRLF, or UTF-8 after a byte order mark, padded with ASCII.
QByteArray pageOfSize(qsizetype size, bool utf8)
{
    // 28 two-byte characters and CRLF make 58 bytes in GBK; in UTF-8 the same line takes 86.
    const QString line = u"第一页：春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。\r\n"_qs;
    const QByteArray unit = utf8 ? line.toUtf8() : gbk(line);
    QByteArray bytes = utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    // Only whole lines are added, so no character is cut in half. At 4096 bytes of GBK, 70 lines
    // fill 4060 and the padding supplies the last 36; a page of 21 bytes has no room for a line
    // and is all padding. With utf8, size must be at least 3, or the byte order mark alone exceeds
    // it.
    while (bytes.size() + unit.size() <= size)
        bytes += unit;
    while (bytes.size() < size)
        bytes += char('a' + bytes.size() % 26);
    return bytes;
}

// Picks the largest unit that divides the size exactly, so the name stays precise: 4096 gives "4
// KiB", 21 gives "21 B".
QString sizeName(qsizetype size)
{
    if (size >= 1024 * 1024 && size % (1024 * 1024) == 0)
        return u"%1 MiB"_qs.arg(size / (1024 * 1024));
    if (size >= 1024 && size % 1024 == 0)
        return u"%1 KiB"_qs.arg(size / 1024);
    return u"%1 B"_qs.arg(size);
}

QStringList filesIn(const QString& dir)
{
    // Hidden files are listed too, so a temporary left behind under a dot name is noticed. Folders
    // are not listed.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A high-water mark for the whole process: it does not fall when memory is freed, so only growth
// between two calls tells anything. Linux reports it in KiB.
qint64 peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Run {
    // Stays -1 when the program did not start, crashed or ran out of time, so those cases match
    // neither success (0) nor a reported failure (above 0).
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Takes at most 60 seconds for the program to finish. An empty program name, as findExecutable
// gives for a missing tool, fails to start and also ends in -1.
Run run(const QString& program, const QStringList& arguments, const QString& workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    // The two streams are kept apart, so a test can require a message on one and silence on the
    // other.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

// Qt Test runs the slots in the order they are declared. The shared folder lives as long as this
// object, so files prepared for one test are still there in later ones; tests that look for
// leftovers compare the listing before and after instead of expecting a fixed one.
class TestPageText : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QString m_tool = QStringLiteral(FOLIO_PAGETEXT_TOOL);

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList files() const { return filesIn(m_dir.path()); }

private Q_SLOTS:
    // Runs before every row, which is needed because the warning rule lasts only for the test
    // function in progress.
    void init()
    {
        // Reading must stay silent, whatever the file holds.
        QTest::failOnWarning(QRegularExpression(u".*"_qs));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString chinese = u"第一页：春眠不觉晓，处处闻啼鸟。\r\n夜来风雨声，花落知多少。"_qs;
        QTest::newRow("gbk") << gbk(chinese) << chinese;
        // The first character lies beyond U+FFFF: two UTF-16 units in the QString and four bytes
        // in GB18030.
        QTest::newRow("gb18030 four-byte") << gbk(u"𠀀 and €"_qs) << u"𠀀 and €"_qs;
        QTest::newRow("utf-8 after a bom") << utf8WithBom(u"UTF-8 页 😀"_qs) << u"UTF-8 页 😀"_qs;
        // The file holds three bytes but no text, so the bytes and the text of a page can differ
        // in being empty.
        QTest::newRow("bom only") << utf8WithBom({}) << QString();
        // An empty page reads as nothing, just like a broken one; the ok flag is what tells them
        // apart.
        QTest::newRow("empty") << QByteArray() << QString();
        // Without a BOM, UTF-8 bytes are GBK and must not be guessed at.
        QTest::newRow("utf-8 without a bom is gbk") << QByteArray("caf\xC3\xA9") << u"caf茅"_qs;
        // What the text box shows, a screen reader hears and find and the book read: one text, without them.
        QTest::newRow("NUL in gbk") << gbk(u"前"_qs) + QByteArray(1, '\0') + gbk(u"后\t尾"_qs) << u"前后\t尾"_qs;
        // The literal is split after \x01 because a hex escape takes in every hex digit that
        // follows, and the b would become part of it. The two control characters go, while CR and
        // LF stay.
        QTest::newRow("controls after a bom") << utf8WithBom(u"a\x01"
                                                             "b\x1a\r\nc"_qs)
                                              << u"ab\r\nc"_qs;
    }

    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir work;
        const QString page = work.filePath(u"round.cug"_qs);
        QVERIFY(writePageFile(page, bytes, Password));
        QCOMPARE(encryptionOf(page), zip_uint16_t(ZIP_EM_AES_256));
        // Starts as false, so the check below passes only if the read sets it.
        bool ok = false;
        QCOMPARE(readPageBytes(page, Password, &ok), bytes);
        QVERIFY(ok);
        QCOMPARE(readPageText(page, Password), text);
        QCOMPARE(filesIn(work.path()), QStringList{u"round.cug"_qs}); // no temporary left beside it
    }

    void writeReplacesAndRefuses()
    {
        QTemporaryDir work;
        const QString page = work.filePath(u"write.cug"_qs);
        QVERIFY(writePageFile(page, "first", Password));
        // A new password and entry name replace the whole archive; the page no longer depends on
        // the first password.
        QVERIFY(writePageFile(page, "second", u"另一个密码"_qs, u"第二.txt"_qs));
        QCOMPARE(readPageBytes(page, u"另一个密码"_qs), QByteArray("second"));

        // Three refusals: no password, one byte over the limit, and an entry name ending in a
        // slash, which in a zip means a folder. Each must leave the existing page untouched, as
        // the read after them confirms.
        QVERIFY(!writePageFile(page, "third", QString()));
        QVERIFY(!writePageFile(page, QByteArray(MaxPageTextBytes + 1, 'x'), Password));
        QVERIFY(!writePageFile(page, "third", Password, u"folder/"_qs));
        QCOMPARE(readPageBytes(page, u"另一个密码"_qs), QByteArray("second"));
        // Neither a missing parent folder nor a path that is itself a folder can be written, and
        // the failed attempts must leave no temporary file.
        QVERIFY(!writePageFile(work.filePath(u"no/such/folder/x.cug"_qs), "x", Password));
        QVERIFY(!writePageFile(work.path(), "x", Password));
        QCOMPARE(filesIn(work.path()), QStringList{u"write.cug"_qs});
    }

    void unprotectedEntryIsRead()
    {
        QTemporaryDir work;
        const QString page = work.filePath(u"plain.cug"_qs);
        QVERIFY(makeZip(page, {.bytes = gbk(u"公开"_qs), .encryption = ZIP_EM_NONE}));
        QCOMPARE(readPageText(page, Password), u"公开"_qs);
        // With no encryption on the entry, the password makes no difference, not even an empty
        // one.
        QCOMPARE(readPageText(page, QString()), u"公开"_qs);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<PageFileStatus>("status");

        // 8000 poorly compressible letters make the entry data fill nearly the whole file, so the
        // byte in the middle, changed below, falls inside it and not in a header.
        const QByteArray text = gbk(u"第一页"_qs) + noise(8000);
        QVERIFY(writePageFile(path(u"good.cug"_qs), text, Password));
        QCOMPARE(readPageBytes(path(u"good.cug"_qs), Password), text); // every row below spoils a readable page
        const QByteArray good = fileBytes(path(u"good.cug"_qs));

        // Cutting the second half removes the central directory and the end record, which sit at
        // the tail.
        putFile(path(u"truncated.cug"_qs), good.left(good.size() / 2));
        // The tail survives here, but the local header is gone and the recorded offsets are 100
        // bytes too high.
        putFile(path(u"headless.cug"_qs), good.mid(100));
        putFile(path(u"random.cug"_qs), noise(4096));
        putFile(path(u"zero.cug"_qs), {});
        // A bare end record, 4 bytes of signature and 18 zeros, is a complete archive with no
        // entries. The explicit length of 4 keeps the array to the signature.
        putFile(path(u"empty-archive.cug"_qs), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        QByteArray tampered = good;
        tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x20);
        putFile(path(u"tampered.cug"_qs), tampered);
        QVERIFY(makeZip(path(u"tampered-stored.cug"_qs), {.bytes = text, .compression = ZIP_CM_STORE}));
        QByteArray stored = fileBytes(path(u"tampered-stored.cug"_qs));
        stored[stored.size() / 2] = char(stored[stored.size() / 2] ^ 0x20);
        putFile(path(u"tampered-stored.cug"_qs), stored);
        QVERIFY(makeZip(path(u"folder-only.cug"_qs), {.name = "pages/", .directory = true}));
        // Exactly at the limit the file must get past the size check and fail as no archive; one
        // byte more must be refused for its size, even though the next file begins with a readable
        // page.
        putFile(path(u"at-file-limit.cug"_qs), noise(MaxPageFileBytes));
        putFile(path(u"past-file-limit.cug"_qs), good + QByteArray(MaxPageFileBytes + 1 - good.size(), '\0'));
        QDir(m_dir.path()).mkdir(u"folder.cug"_qs);

        QTest::newRow("wrong password") << u"good.cug"_qs << u"kpdwmv80694154"_qs << PageFileStatus::WrongPassword;
        QTest::newRow("empty password") << u"good.cug"_qs << QString() << PageFileStatus::WrongPassword;
        QTest::newRow("missing file") << u"none.cug"_qs << Password << PageFileStatus::Missing;
        QTest::newRow("a directory") << u"folder.cug"_qs << Password << PageFileStatus::Missing;
        QTest::newRow("truncated archive") << u"truncated.cug"_qs << Password << PageFileStatus::NotAnArchive;
        QTest::newRow("archive without its start") << u"headless.cug"_qs << Password << PageFileStatus::NotAnArchive;
        QTest::newRow("random bytes") << u"random.cug"_qs << Password << PageFileStatus::NotAnArchive;
        QTest::newRow("zero-length file") << u"zero.cug"_qs << Password << PageFileStatus::NotAnArchive;
        // The reader does not tell an archive without entries from no archive; both read as empty.
        QTest::newRow("empty archive") << u"empty-archive.cug"_qs << Password << PageFileStatus::NotAnArchive;
        QTest::newRow("only a folder") << u"folder-only.cug"_qs << Password << PageFileStatus::NoEntry;
        QTest::newRow("tampered deflated entry") << u"tampered.cug"_qs << Password << PageFileStatus::Damaged;
        // Stored data decrypts to plausible bytes; only the AES authentication code catches the change.
        QTest::newRow("tampered stored entry") << u"tampered-stored.cug"_qs << Password << PageFileStatus::Damaged;
        QTest::newRow("file at the size limit is read")
            << u"at-file-limit.cug"_qs << Password << PageFileStatus::NotAnArchive;
        QTest::newRow("file just past the size limit")
            << u"past-file-limit.cug"_qs << Password << PageFileStatus::TooLarge;
    }

    void unreadable()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(PageFileStatus, status);
        const QStringList before = files();
        // Begins as Ok, and the flag below as true, so a reader that forgot to set either would
        // fail the test.
        PageFileStatus got = PageFileStatus::Ok;
        QVERIFY(readPageEntry(path(file), password, got).isEmpty());
        QCOMPARE(got, status);
        bool ok = true;
        QVERIFY(readPageBytes(path(file), password, &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(readPageText(path(file), password).isEmpty());
        // Reading must neither leave a file in the folder nor remove one.
        QCOMPARE(files(), before);
    }

    void zipBomb_data()
    {
        QTest::addColumn<quint64>("actual");
        QTest::addColumn<qint64>("declared");    // -1 keeps the true size in the headers
        QTest::addColumn<QByteArray>("pattern"); // empty: zeros
        // Most dangerous first: peak memory only ever grows, so later rows could hide behind it.
        QTest::newRow("declares the limit, holds 256 MiB")
            << quint64(256) * 1024 * 1024 << MaxPageTextBytes << QByteArray();
        // A reader that stopped at the declared size would return the first 1024 bytes; the test
        // demands nothing at all.
        QTest::newRow("declares 1 KiB, holds 70 MiB") << quint64(70) * 1024 * 1024 << qint64(1024) << QByteArray();
        QTest::newRow("honest 70 MiB") << quint64(70) * 1024 * 1024 << qint64(-1) << QByteArray();
        // A small file that inflates to 60 MB of short lines took seconds at every showing.
        QTest::newRow("60 MB of short lines") << quint64(60) * 1000 * 1000 << qint64(-1) << QByteArray("第一行\r\n");
        QTest::newRow("60 MB of short lines declared small")
            << quint64(60) * 1000 * 1000 << qint64(1000) << QByteArray("第一行\r\n");
        // Together with the rows of pageSizeLimit, this pins the limit to the exact byte.
        QTest::newRow("one byte past the limit") << quint64(MaxPageTextBytes + 1) << qint64(-1) << QByteArray("ab\n");
    }

    void zipBomb()
    {
        QFETCH(quint64, actual);
        QFETCH(qint64, declared);
        QFETCH(QByteArray, pattern);
        QTemporaryDir work;
        const QString page = work.filePath(u"bomb.cug"_qs);
        QVERIFY(makeZip(page, {.zeros = actual, .pattern = pattern}));
        // Confirms the premise: deflate shrinks zeros by about a thousand to one, so even 256 MiB
        // ends up as a few hundred KiB on disk.
        QVERIFY(QFileInfo(page).size() < 1024 * 1024);
        if (declared >= 0)
            QVERIFY(declareSize(page, quint32(declared)));

        // Taken after the archive is built, so memory used for building it is not counted against
        // the reader.
        const qint64 peakBefore = peakResidentKiB();
        PageFileStatus status = PageFileStatus::Ok;
        QVERIFY(readPageEntry(page, Password, status).isEmpty());
        // Where the header lies, the reader may notice either the mismatch or the excess, so both
        // are accepted.
        QVERIFY(status == PageFileStatus::Damaged || status == PageFileStatus::TooLarge);
        QVERIFY(readPageText(page, Password).isEmpty());
        // Covers both reads above. Holding all 256 MiB of the largest entry at once would break
        // the bound of 100.
        const qint64 grownMiB = (peakResidentKiB() - peakBefore) / 1024;
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps freed memory in quarantine, so its peak says nothing about the reader.
        QVERIFY2(grownMiB < 100, qPrintable(u"peak memory grew by %1 MiB"_qs.arg(grownMiB)));
#else
        Q_UNUSED(grownMiB);
#endif
        QCOMPARE(filesIn(work.path()), QStringList{u"bomb.cug"_qs});
    }

    // Pages as authors make them, with the tools they have; the README's commands are rows here.
    void authorTools_data()
    {
        QTest::addColumn<QStringList>("command"); // makes page1.cug from page1.txt
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");

        const QString p = Password;
        // Each command starts with the program; the rest are its arguments. File names are
        // relative, because the command runs inside the temporary folder. 7z wants the password
        // joined to -p, while zip and bsdtar take it as a separate argument.
        const QList<std::pair<QString, QStringList>> tools = {
            {u"7z AES-256"_qs,
             {u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-mem=AES256"_qs, u"-p"_qs + p, u"page1.cug"_qs, u"page1.txt"_qs}},
            {u"7z AES-192"_qs,
             {u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-mem=AES192"_qs, u"-p"_qs + p, u"page1.cug"_qs, u"page1.txt"_qs}},
            {u"7z AES-128"_qs,
             {u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-mem=AES128"_qs, u"-p"_qs + p, u"page1.cug"_qs, u"page1.txt"_qs}},
            {u"7z AES-256 store"_qs,
             {u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-mem=AES256"_qs, u"-mx=0"_qs, u"-p"_qs + p, u"page1.cug"_qs,
              u"page1.txt"_qs}},
            {u"7z AES-256 BZip2"_qs,
             {u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-mem=AES256"_qs, u"-mm=BZip2"_qs, u"-p"_qs + p, u"page1.cug"_qs,
              u"page1.txt"_qs}},
            {u"7z AES-256 LZMA"_qs,
             {u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-mem=AES256"_qs, u"-mm=LZMA"_qs, u"-p"_qs + p, u"page1.cug"_qs,
              u"page1.txt"_qs}},
            {u"7z ZipCrypto"_qs, {u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-p"_qs + p, u"page1.cug"_qs, u"page1.txt"_qs}},
            {u"zip -P"_qs, {u"zip"_qs, u"-P"_qs, p, u"page1.cug"_qs, u"page1.txt"_qs}},
            {u"bsdtar aes256"_qs,
             {u"bsdtar"_qs, u"--format"_qs, u"zip"_qs, u"--options"_qs, u"zip:encryption=aes256"_qs, u"--passphrase"_qs,
              p, u"-cf"_qs, u"page1.cug"_qs, u"page1.txt"_qs}},
            {u"bsdtar aes128"_qs,
             {u"bsdtar"_qs, u"--format"_qs, u"zip"_qs, u"--options"_qs, u"zip:encryption=aes128"_qs, u"--passphrase"_qs,
              p, u"-cf"_qs, u"page1.cug"_qs, u"page1.txt"_qs}},
            {u"bsdtar zipcrypt"_qs,
             {u"bsdtar"_qs, u"--format"_qs, u"zip"_qs, u"--options"_qs, u"zip:encryption=zipcrypt"_qs,
              u"--passphrase"_qs, p, u"-cf"_qs, u"page1.cug"_qs, u"page1.txt"_qs}},
        };
        // 11 tools, 6 sizes and 2 encodings, less the UTF-8 page of 1 byte for each tool, give 121
        // rows.
        for (const auto& [tool, command] : tools) {
            for (const qsizetype size : {1, 19, 20, 21, 4096, 1024 * 1024}) {
                for (const bool utf8 : {false, true}) {
                    if (utf8 && size < 4)
                        continue; // no room for a byte order mark and a character
                    // libarchive 3.6 cannot decrypt BZip2 or LZMA data; 7-Zip stores what these cannot shrink.
                    const bool compressed = size >= 4096;
                    // So "7z AES-256 BZip2" is expected to fail at 4096 bytes but to be readable
                    // at 21, where the data is merely stored.
                    const bool readable = !(compressed && (tool.endsWith(u"BZip2"_qs) || tool.endsWith(u"LZMA"_qs)));
                    const QString name = tool + u' ' + sizeName(size) + (utf8 ? u" utf-8 bom"_qs : u" gbk crlf"_qs);
                    QTest::newRow(qPrintable(name)) << command << pageOfSize(size, utf8) << readable;
                }
            }
        }
    }

    void authorTools()
    {
        QFETCH(QStringList, command);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        const QString program = QStandardPaths::findExecutable(command.first());
        // A missing tool fails the test instead of skipping it, so a gap in the setup is not
        // mistaken for a pass.
        QVERIFY2(!program.isEmpty(), qPrintable(command.first() + u" is not installed (scripts/setup.sh)"_qs));
        QTemporaryDir work;
        putFile(work.filePath(u"page1.txt"_qs), bytes);
        const Run made = run(program, command.mid(1), work.path());
        QVERIFY2(made.exitCode == 0, made.err.constData());
        const QString page = work.filePath(u"page1.cug"_qs);

        PageFileStatus status = PageFileStatus::Missing;
        const QByteArray read = readPageEntry(page, Password, status);
        if (readable) {
            QCOMPARE(status, PageFileStatus::Ok);
            QCOMPARE(read, bytes);
            QCOMPARE(readPageText(page, Password), decodePageText(bytes));
        } else {
            // A compression method the reader cannot decode has no status of its own and is
            // reported as damage.
            QCOMPARE(status, PageFileStatus::Damaged);
            QVERIFY(read.isEmpty());
        }
        QVERIFY(readPageEntry(page, u"kpdwmv80694154"_qs, status).isEmpty());
        // Zip encryption checks the password against a very short value, one byte in ZipCrypto and
        // two in AES, so a wrong one slips through about once in 256 or 65536 tries. It then shows
        // up as damaged data.
        QVERIFY(status == PageFileStatus::WrongPassword || status == PageFileStatus::Damaged);
        QVERIFY(readPageText(page, u"wrong"_qs).isEmpty());
    }

    void sevenZipOpensOurs()
    {
        const QString tool = QStandardPaths::findExecutable(u"7z"_qs);
        QVERIFY(!tool.isEmpty());
        QTemporaryDir work;
        const QByteArray bytes = pageOfSize(4096, false);
        QVERIFY(writePageFile(work.filePath(u"ours.cug"_qs), bytes, Password));
        // With -so, 7z writes the entry to standard output, where it can be compared byte for
        // byte.
        const Run opened = run(tool, {u"x"_qs, u"-so"_qs, u"-p"_qs + Password, u"ours.cug"_qs}, work.path());
        QCOMPARE(opened.exitCode, 0);
        QCOMPARE(opened.out, bytes);
    }

    // Every single-byte change to a protected page reads as empty, or, where it lands in a part no reader checks,
    // as the exact original; never as altered text.
    void everyByteFlipped_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("7z AES-256 AE-2 deflate") << QStringList{
            u"7z"_qs, u"a"_qs, u"-tzip"_qs, u"-mem=AES256"_qs, u"-p"_qs + Password, u"page1.cug"_qs, u"page1.txt"_qs};
        QTest::newRow("7z AES-128 AE-2 store") << QStringList{u"7z"_qs,          u"a"_qs,        u"-tzip"_qs,
                                                              u"-mem=AES128"_qs, u"-mx=0"_qs,    u"-p"_qs + Password,
                                                              u"page1.cug"_qs,   u"page1.txt"_qs};
        // ZipCrypto has no authentication code, so a change must show up as a failed inflate or a
        // wrong CRC-32.
        QTest::newRow("zip -P ZipCrypto")
            << QStringList{u"zip"_qs, u"-P"_qs, Password, u"page1.cug"_qs, u"page1.txt"_qs};
    }

    void everyByteFlipped()
    {
        QFETCH(QStringList, command);
        QTemporaryDir work;
        // The repeated lines make the page compressible, and the letters after them keep the entry
        // data large enough to give many positions to change.
        const QByteArray text = pageOfSize(2048, false) + noise(1024);
        putFile(work.filePath(u"page1.txt"_qs), text);
        QCOMPARE(run(QStandardPaths::findExecutable(command.first()), command.mid(1), work.path()).exitCode, 0);
        const QByteArray page = fileBytes(work.filePath(u"page1.cug"_qs));
        PageFileStatus status = PageFileStatus::Missing;
        // The untouched page must read correctly first; otherwise empty results in the loop would
        // prove nothing.
        QCOMPARE(readPageEntryFromBytes(page, Password, status), text);
        if (!command.contains(u"-mx=0"_qs))
            QVERIFY(page.size() < text.size()); // really compressed

        // The entry's data: from the end of its local header, as long as the central directory says.
        const qsizetype central = readLe32(page, page.lastIndexOf(QByteArray("PK\x05\x06")) + 16);
        // One read takes in two 16-bit fields: the low half is the length of the name, the high
        // half that of the extra field. For 0x000B0009 the data starts at 30 + 9 + 11 = 50.
        const quint32 lengths = readLe32(page, 26); // name, then extra field
        const qsizetype dataStart = 30 + (lengths & 0xFFFF) + (lengths >> 16);
        // The compressed size also counts what encryption adds, such as the AES salt and
        // authentication code, so changes to those must be caught as well.
        const qsizetype dataEnd = dataStart + readLe32(page, central + 20);
        QVERIFY(dataEnd <= central);

        for (qsizetype i = 0; i < page.size(); ++i) {
            QByteArray flipped = page;
            // Inverting all eight bits guarantees a different value, whatever the byte was. The
            // copy is made afresh each round, so exactly one byte differs from the good page.
            flipped[i] = char(~flipped[i]);
            const QByteArray read = readPageEntryFromBytes(flipped, Password, status);
            const QString where =
                u"byte %1 of %2 (entry data %3 to %4)"_qs.arg(i).arg(page.size()).arg(dataStart).arg(dataEnd);
            // Inside the entry data every change must be noticed. Elsewhere, in fields such as a
            // timestamp, it may go unseen as long as the text is intact.
            if (i >= dataStart && i < dataEnd)
                QVERIFY2(read.isEmpty(), qPrintable(where + u" went unnoticed"_qs));
            else
                QVERIFY2(read.isEmpty() || read == text, qPrintable(where + u" altered the text"_qs));
        }
    }

    void pageSizeLimit_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<PageFileStatus>("status");
        const QStringList sevenZip{u"7z"_qs,        u"a"_qs,        u"-tzip"_qs, u"-mem=AES256"_qs, u"-p"_qs + Password,
                                   u"page1.cug"_qs, u"page1.txt"_qs};
        const QStringList zip{u"zip"_qs, u"-P"_qs, Password, u"page1.cug"_qs, u"page1.txt"_qs};
        // The limit is inclusive: a page of exactly that many bytes is read, and one more byte is
        // refused.
        QTest::newRow("7z at the limit") << sevenZip << qsizetype(MaxPageTextBytes) << PageFileStatus::Ok;
        QTest::newRow("7z one byte past") << sevenZip << qsizetype(MaxPageTextBytes + 1) << PageFileStatus::TooLarge;
        QTest::newRow("zip at the limit") << zip << qsizetype(MaxPageTextBytes) << PageFileStatus::Ok;
        QTest::newRow("zip one byte past") << zip << qsizetype(MaxPageTextBytes + 1) << PageFileStatus::TooLarge;
    }

    void pageSizeLimit()
    {
        QFETCH(QStringList, command);
        QFETCH(qsizetype, size);
        QFETCH(PageFileStatus, status);
        QTemporaryDir work;
        const QByteArray text = pageOfSize(size, false);
        putFile(work.filePath(u"page1.txt"_qs), text);
        QCOMPARE(run(QStandardPaths::findExecutable(command.first()), command.mid(1), work.path()).exitCode, 0);
        PageFileStatus got = PageFileStatus::Missing;
        const QByteArray read = readPageEntry(work.filePath(u"page1.cug"_qs), Password, got);
        QCOMPARE(got, status);
        // Past the limit the result must be empty, not the text cut off at the limit.
        QCOMPARE(read, status == PageFileStatus::Ok ? text : QByteArray());
    }

    void toolRoundTrip_data()
    {
        QTest::addColumn<QStringList>("passwordArguments");
        QTest::addColumn<QString>("password");
        putFile(path(u"player.ini"_qs), "[General]\nPageTextPassword=ini-secret-42\n");
        putFile(path(u"other.ini"_qs), "[General]\nSupportContact=1\n");

        // With no password argument, the tool has to fall back on the same password as this test.
        QTest::newRow("default") << QStringList() << Password;
        QTest::newRow("--password") << QStringList{u"--password"_qs, u"given-secret-7"_qs} << u"given-secret-7"_qs;
        QTest::newRow("--ini") << QStringList{u"--ini"_qs, path(u"player.ini"_qs)} << u"ini-secret-42"_qs;
        // An ini file without the key is no error; the default applies.
        QTest::newRow("--ini without the key") << QStringList{u"--ini"_qs, path(u"other.ini"_qs)} << Password;
    }

    void toolRoundTrip()
    {
        QFETCH(QStringList, passwordArguments);
        QFETCH(QString, password);
        QTemporaryDir work;
        const QByteArray gbkBytes = gbk(u"工具：第一页\r\n"_qs);
        const QByteArray utf8Bytes = utf8WithBom(u"工具 ✓"_qs);
        putFile(work.filePath(u"gbk.txt"_qs), gbkBytes);
        putFile(work.filePath(u"utf8.txt"_qs), utf8Bytes);

        for (const auto& [name, bytes] : {std::pair{u"gbk"_qs, gbkBytes}, std::pair{u"utf8"_qs, utf8Bytes}}) {
            const QString in = work.filePath(name + u".txt"_qs);
            const QString page = work.filePath(name + u".cug"_qs);
            const QString out = work.filePath(name + u".out"_qs);
            const Run encrypted = run(m_tool, QStringList{u"encrypt"_qs, in, page} + passwordArguments, work.path());
            QCOMPARE(encrypted.exitCode, 0);
            // Reading the tool's page with the expected password shows which one it really used.
            // Encrypting and decrypting with the tool alone would also succeed if it used the
            // wrong one both times.
            QCOMPARE(readPageBytes(page, password), bytes);
            QCOMPARE(readPageText(page, password), decodePageText(bytes));

            const Run decrypted = run(m_tool, QStringList{u"decrypt"_qs, page, out} + passwordArguments, work.path());
            QCOMPARE(decrypted.exitCode, 0);
            QCOMPARE(fileBytes(out), bytes);

            // A dash as output sends the page to standard output, which must then carry the page
            // bytes and nothing else.
            const Run piped = run(m_tool, QStringList{u"decrypt"_qs, page, u"-"_qs} + passwordArguments, work.path());
            QCOMPARE(piped.exitCode, 0);
            QCOMPARE(piped.out, bytes);
            // Neither stream may repeat the password, whether it came from the arguments, the ini
            // file or the default.
            for (const Run& r : {encrypted, decrypted, piped})
                QVERIFY(!QByteArray(r.out + r.err).contains(password.toUtf8()));
        }
    }

    void toolFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QVERIFY(writePageFile(path(u"tool.cug"_qs), gbk(u"页"_qs), Password));
        putFile(path(u"tool.txt"_qs), gbk(u"页"_qs));
        // Rows name this file as output, but it must not exist afterwards; the listing in
        // toolFailures would show it.
        const QString out = path(u"tool-out"_qs);

        QTest::newRow("wrong password") << QStringList{u"decrypt"_qs, path(u"tool.cug"_qs), out, u"--password"_qs,
                                                       u"not-the-secret"_qs}
                                        << u"wrong password"_qs;
        QTest::newRow("wrong password to stdout")
            << QStringList{u"decrypt"_qs, path(u"tool.cug"_qs), u"-"_qs, u"--password"_qs, u"not-the-secret"_qs}
            << u"wrong password"_qs;
        QTest::newRow("missing page") << QStringList{u"decrypt"_qs, path(u"none.cug"_qs), out} << u"no such file"_qs;
        QTest::newRow("not a page") << QStringList{u"decrypt"_qs, path(u"tool.txt"_qs), out} << u"not a readable"_qs;
        QTest::newRow("missing text") << QStringList{u"encrypt"_qs, path(u"none.txt"_qs), out} << u"no such file"_qs;
        QTest::newRow("missing ini") << QStringList{u"encrypt"_qs, path(u"tool.txt"_qs), out, u"--ini"_qs,
                                                    path(u"none.ini"_qs)}
                                     << u"no such file"_qs;
        QTest::newRow("unwritable output")
            << QStringList{u"encrypt"_qs, path(u"tool.txt"_qs), path(u"no/folder/x.cug"_qs)} << u"cannot write"_qs;
        QTest::newRow("unknown command") << QStringList{u"scramble"_qs, path(u"tool.txt"_qs), out} << u"usage"_qs;
        QTest::newRow("missing output") << QStringList{u"encrypt"_qs, path(u"tool.txt"_qs)} << u"usage"_qs;
        // The ini file named here does not exist, yet the expected message is about the two
        // sources, so the conflict has to be found before the file is opened.
        QTest::newRow("both password sources")
            << QStringList{u"encrypt"_qs, path(u"tool.txt"_qs), out, u"--password"_qs, u"a"_qs, u"--ini"_qs, u"b"_qs}
            << u"not both"_qs;
    }

    void toolFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QStringList before = files();
        const Run result = run(m_tool, arguments, m_dir.path());
        // Above 0 means the tool itself reported the failure; run leaves -1 for a crash or a
        // timeout.
        QVERIFY(result.exitCode > 0);
        QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
        // Matters most for output to a dash: with a wrong password, nothing may reach a program
        // reading the pipe.
        QVERIFY(result.out.isEmpty());
        QVERIFY(!result.err.contains("not-the-secret"));
        QCOMPARE(files(), before);
    }
};

// Runs without a display, on a QCoreApplication. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPageText)
#include "test_page_text.moc"
