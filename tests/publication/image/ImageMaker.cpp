/*
 * Builds a small folder tree on disk and packs it into disc images and archives with external
 * tools, so that tests know beforehand what a reader must find. The constructor writes the tree,
 * makeImage() picks a command by the image's file name, and runIn() runs it inside the tree.
 * Images ending in .cue and .nrg are put together here, from an ISO image made first and removed
 * afterwards. Contents are computed, not read back: bytes() gives the same result that the
 * constructor wrote. The functions that run tools report failure as text, where empty means
 * success; the others return a bool.
 */
#include "ImageMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Ten bytes for five characters, then ".TXT": 14 bytes, against 19 in UTF-8. The last escape ends
// at the dot, which is not a hex digit; a letter from A to F there would be taken into it.
const QByteArray ImageMaker::GbkName = QByteArray("\xb2\xe2\xca\xd4\xce\xc4\xbc\xfe\xc3\xfb.TXT");

namespace {

// The seed is fixed, so the constructor and each later bytes() call get the same data. Random
// bytes hardly compress, and the size, 307217, is 150 blocks of 2048 bytes and 17 more, so the
// last block is a partial one.
QByteArray musicBytes()
{
    QByteArray bytes(ImageMaker::MusicBytes, Qt::Uninitialized);
    QRandomGenerator random(20);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// By bytes: a GBK name must reach the disc as it is.
bool writeFile(const QByteArray& path, const QByteArray& bytes)
{
    // O_TRUNC makes a second write to the same path replace the file instead of leaving an old
    // tail. The mode has no executable bits, which is why the constructor sets them for RUN.SH
    // itself.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure and is not continued.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() stands first so that it runs even when the write failed.
    return ::close(fd) == 0 && written;
}

// Two decimal digits in one byte, as sector addresses need: 58 becomes 0x58. Holds for 0 to 99.
char bcd(int value)
{
    return char((value / 10) << 4 | (value % 10));
}

// Highest byte first: 2352 in 4 bytes gives 00 00 09 30. With more than 8 bytes the shift would
// pass the width of value.
void appendBigEndian(QByteArray& out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(value >> (8 * i)));
}

} // namespace

ImageMaker::ImageMaker(const QString& folder, NameBytes names) : m_folder(folder), m_names(names)
{
    const QByteArray root = QFile::encodeName(source());
    // The folders come first because writeFile() creates files but no folders; this call also
    // makes source and SUB.
    QDir().mkpath(source() + QStringLiteral("/SUB/DEEP"));
    QDir().mkpath(source() + QStringLiteral("/MP3"));
    for (const QByteArray& file : files())
        writeFile(root + '/' + file, bytes(file));
    // Kept out of files() because its name depends on m_names. The link after it is relative to
    // SUB, so ../START.SML leads to the file at the top of the tree.
    writeFile(root + "/SUB/" + chineseName(), "gbk named\n");
    ::chmod(QByteArray(root + "/SUB/RUN.SH").constData(), 0755);
    ::symlink("../START.SML", QByteArray(root + "/SUB/LINK").constData());
}

ImageMaker::~ImageMaker()
{
    ::unlink(QByteArray(QFile::encodeName(source()) + "/SUB/" + chineseName()).constData());
}

QByteArray ImageMaker::chineseName() const
{
    return m_names == NameBytes::Gbk ? GbkName : QStringLiteral("测试文件名.TXT").toUtf8();
}

QList<QByteArray> ImageMaker::files()
{
    return {"START.SML", "MP3/A1.MP3", "SUB/DEEP/X.TXT", "SUB/RUN.SH"};
}

// Most contents carry the file's own path, so a reader that mixes up two entries gives wrong
// bytes: START.SML holds "the file START.SML" and a newline, 19 bytes.
QByteArray ImageMaker::bytes(const QByteArray& file) const
{
    if (file == "MP3/A1.MP3")
        return musicBytes();
    if (file == "SUB/RUN.SH")
        return "#!/bin/sh\necho run\n";
    return QByteArray("the file ") + file + '\n';
}

QString ImageMaker::run(const QString& program, const QStringList& arguments, const QString& locale) const
{
    return runIn(source(), program, arguments, locale);
}

QString ImageMaker::runIn(const QString& folder, const QString& program, const QStringList& arguments,
                          const QString& locale)
{
    QProcess tool;
    // Without a locale the tool inherits this process's environment. LC_ALL is the one to set
    // because it overrides LANG and the other LC_ variables.
    if (!locale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), locale);
        tool.setProcessEnvironment(environment);
    }
    tool.setWorkingDirectory(folder);
    // Tools explain their failures on standard error; merged, that text is part of readAll()
    // below.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // waitForFinished() is also false when the program could not be started, and errorString()
    // then tells why. A tool still running after 60 seconds is killed when tool is destroyed.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAll()) + tool.errorString();
    return {};
}

// Each name is either a key of the table in makeImage() or ends in .cue or .nrg; a new kind needs
// an entry in both places.
QStringList ImageMaker::imageNames()
{
    return {QStringLiteral("jr.iso"),         QStringLiteral("r.iso"),           QStringLiteral("j.iso"),
            QStringLiteral("plain.iso"),      QStringLiteral("xorriso.iso"),     QStringLiteral("bsdtar.iso"),
            QStringLiteral("deflated.zip"),   QStringLiteral("stored.zip"),      QStringLiteral("bsdtar.zip"),
            QStringLiteral("false-utf8.zip"), QStringLiteral("solid.7z"),        QStringLiteral("encrypted.zip"),
            QStringLiteral("encrypted.7z"),   QStringLiteral("hidden-names.7z"), QStringLiteral("disc.cue"),
            QStringLiteral("disc.nrg")};
}

// Tools run with source as their working folder, so a relative image path would be taken from
// there. The image should lie outside source, or the tool would find its own output among the
// files to pack.
QString ImageMaker::makeImage(const QString& source, const QString& image)
{
    const QFileInfo info(image);
    const QString name = info.fileName();
    if (name.endsWith(QStringLiteral(".cue")) || name.endsWith(QStringLiteral(".nrg"))) {
        // The suffix goes into the name so that the two kinds do not share a file: disc.cue uses
        // disc-of-cue.iso and disc.nrg uses disc-of-nrg.iso.
        const QString iso = info.path() + u'/' + info.completeBaseName() + QStringLiteral("-of-") + info.suffix() +
                            QStringLiteral(".iso");
        const QString failure =
            runIn(source, QStringLiteral("genisoimage"),
                  {QStringLiteral("-R"), QStringLiteral("-quiet"), QStringLiteral("-o"), iso, QStringLiteral(".")});
        if (!failure.isEmpty())
            return failure;
        const bool written = info.suffix() == QStringLiteral("cue") ? writeBinCue(iso, image) : writeNrg(iso, image);
        // Removed whether or not the writing worked, so no extra image stays in the folder.
        QFile::remove(iso);
        return written ? QString() : QStringLiteral("cannot write ") + image;
    }
    struct Tool {
        QString program;
        QStringList arguments;
        QString locale;
    };
    const QStringList quiet = {QStringLiteral("-quiet"), QStringLiteral("-o"), image, QStringLiteral(".")};
    // Joliet names are UCS-2, so genisoimage has to know how to decode the tree's bytes. This fits
    // a tree made with NameBytes::Gbk.
    const QStringList gbkInput = {QStringLiteral("-input-charset"), QStringLiteral("cp936")};
    // Built on each call because the arguments contain the image path. For zip, -y stores links as
    // links and -0 stores without compressing; for 7z, -mhe=on encrypts the names as well as the
    // contents.
    const QHash<QString, Tool> tools = {
        {QStringLiteral("jr.iso"),
         {QStringLiteral("genisoimage"), QStringList{QStringLiteral("-J"), QStringLiteral("-R")} + gbkInput + quiet}},
        {QStringLiteral("r.iso"), {QStringLiteral("genisoimage"), QStringList{QStringLiteral("-R")} + quiet}},
        {QStringLiteral("j.iso"),
         {QStringLiteral("genisoimage"), QStringList{QStringLiteral("-J")} + gbkInput + quiet}},
        {QStringLiteral("plain.iso"), {QStringLiteral("genisoimage"), quiet}},
        {QStringLiteral("xorriso.iso"),
         {QStringLiteral("xorriso"),
          QStringList{QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-R")} + quiet}},
        {QStringLiteral("bsdtar.iso"),
         {QStringLiteral("bsdtar"),
          {QStringLiteral("-cf"), image, QStringLiteral("--format"), QStringLiteral("iso9660"),
           QStringLiteral("--options"), QStringLiteral("iso9660:!joliet"), QStringLiteral(".")}}},
        {QStringLiteral("deflated.zip"), {QStringLiteral("zip"), {QStringLiteral("-qry"), image, QStringLiteral(".")}}},
        {QStringLiteral("stored.zip"), {QStringLiteral("zip"), {QStringLiteral("-0qry"), image, QStringLiteral(".")}}},
        // In a UTF-8 locale bsdtar marks a GBK name as UTF-8, which libzip refuses; raw bytes in C.
        {QStringLiteral("bsdtar.zip"),
         {QStringLiteral("bsdtar"),
          {QStringLiteral("-cf"), image, QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral(".")},
          QStringLiteral("C")}},
        {QStringLiteral("false-utf8.zip"),
         {QStringLiteral("bsdtar"),
          {QStringLiteral("-cf"), image, QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral(".")},
          QStringLiteral("C.UTF-8")}},
        {QStringLiteral("solid.7z"),
         {QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-bd"), image, QStringLiteral(".")}}},
        {QStringLiteral("encrypted.zip"),
         {QStringLiteral("zip"),
          {QStringLiteral("-qr"), QStringLiteral("-P"), QStringLiteral("secret"), image, QStringLiteral(".")}}},
        {QStringLiteral("encrypted.7z"),
         {QStringLiteral("7z"),
          {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-psecret"), image, QStringLiteral(".")}}},
        {QStringLiteral("hidden-names.7z"),
         {QStringLiteral("7z"),
          {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-psecret"), QStringLiteral("-mhe=on"), image,
           QStringLiteral(".")}}},
    };
    // The file name alone decides, whatever the folder; a name that is not a key gives an error
    // text and runs nothing.
    const auto tool = tools.constFind(name);
    if (tool == tools.constEnd())
        return QStringLiteral("no way to make ") + name;
    return runIn(source, tool->program, tool->arguments, tool->locale);
}

namespace {

// An ISO image's 2048-byte blocks as raw MODE1/2352 sectors, as a CD copying program writes them.
QByteArray rawSectors(const QString& iso)
{
    QFile in(iso);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = in.readAll();
    QByteArray raw;
    raw.reserve(data.size() / 2048 * 2352);
    // The length is given because the pattern begins with a zero byte, at which a plain C string
    // would end.
    const QByteArray sync("\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00", 12);
    // Each round adds 12 bytes of sync, 3 of address, 1 of mode, 2048 of data and 288 of filling,
    // 2352 in all. A partial last block gets a round too.
    for (qint64 block = 0; block * 2048 < data.size(); ++block) {
        const qint64 address = block + 150; // sectors count from 00:02:00
        raw += sync;
        // Minute, second and frame, 75 frames to the second. Block 0 has address 150 and gives
        // 00:02:00; block 5000 has address 5150 and gives 01:08:50.
        raw.append(bcd(int(address / (60 * 75)))).append(bcd(int(address / 75 % 60))).append(bcd(int(address % 75)));
        raw.append(char(1));
        // Zeros fill up a short last block, as every sector must have the full length for the next
        // to be found.
        raw += data.mid(block * 2048, 2048).leftJustified(2048, '\0');
        raw += QByteArray(288, '\0'); // EDC and ECC, which no reader of a file checks
    }
    return raw;
}

} // namespace

// The .bin goes beside the .cue under the same base name, and the sheet names it without a folder,
// so the pair can be moved together. An ISO image that is empty or cannot be read gives no sectors
// and counts as failure.
bool ImageMaker::writeBinCue(const QString& iso, const QString& cue)
{
    const QByteArray raw = rawSectors(iso);
    const QString bin = QFileInfo(cue).completeBaseName() + QStringLiteral(".bin");
    const QByteArray sheet = "FILE \"" + bin.toUtf8() + "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    return !raw.isEmpty() && writeFile(QFile::encodeName(QFileInfo(cue).path() + u'/' + bin), raw) &&
           writeFile(QFile::encodeName(cue), sheet);
}

bool ImageMaker::writeNrg(const QString& iso, const QString& nrg)
{
    QByteArray image = rawSectors(iso);
    // Taken before any chunk is added, since it is both the track's length and, in the trailer,
    // the offset where the chunks begin.
    const quint64 length = quint64(image.size());
    QByteArray track; // the one track, at once: offset, length, mode, start, zero
    appendBigEndian(track, 0, 8);
    appendBigEndian(track, length, 8);
    appendBigEndian(track, 0, 4);
    appendBigEndian(track, 0, 4);
    appendBigEndian(track, 0, 8);
    // Each chunk is a four-letter name, a 4-byte length and its data. Behind the sectors come ETN2
    // with 8 + 32 bytes, SINF with 8 + 4, END! with 8 and the trailer with 12, 72 in all. The
    // tests find chunks by these sizes, counted back from the end.
    image += "ETN2";
    appendBigEndian(image, quint64(track.size()), 4);
    image += track;
    image += "SINF";
    appendBigEndian(image, 4, 4);
    appendBigEndian(image, 1, 4);
    image += "END!";
    appendBigEndian(image, 0, 4);
    image += "NER5";
    appendBigEndian(image, length, 8); // where the chunks start
    return !image.isEmpty() && writeFile(QFile::encodeName(nrg), image);
}

bool patchFile(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    // ReadWrite keeps the existing contents and creates a missing file, so this can also write a
    // new small file at offset 0.
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// A file shorter than size is copied whole, and an existing target is replaced.
bool copyTruncated(const QString& from, const QString& to, qint64 size)
{
    QFile in(from);
    return in.open(QIODevice::ReadOnly) && writeFile(QFile::encodeName(to), in.read(size));
}
