#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray readWholeFile(const QString& path, qint64 maxBytes)
{
    RegularFile file(path);
    if (!file.isOpen() || file.size() > maxBytes)
        return {};
    // One byte beyond the limit tells a file that grew past it since it was opened.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return {};
    return bytes;
}

RegularFile::RegularFile(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        m_problem = errno == ENOENT ? u"does not exist"_qs : QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_problem = u"is not a regular file"_qs;
        ::close(descriptor);
        return;
    }
    m_descriptor = descriptor;
    m_size = info.st_size;
    m_executable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

RegularFile::~RegularFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QByteArray RegularFile::read(qint64 maxBytes)
{
    QByteArray bytes;
    if (m_descriptor < 0 || maxBytes <= 0)
        return bytes;
    bytes.resize(qMin(maxBytes, qMax<qint64>(m_size, 0) + 1));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(m_descriptor, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

namespace {

bool existsNative(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0;
}

QList<QByteArray> entriesOf(const QByteArray& directory)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(directory.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// The name of part on disk: as written, then ignoring case (publications copied from Windows media), then as
// GBK bytes (copied from old discs or unpacked without re-encoding), ASCII case ignored. Empty when absent.
QByteArray findEntry(const QByteArray& directory, const QString& part, ResourceMatch& match)
{
    const QByteArray utf8 = QFile::encodeName(part);
    match = ResourceMatch::Exact;
    if (existsNative(directory + '/' + utf8))
        return utf8;
    const QList<QByteArray> names = entriesOf(directory);
    match = ResourceMatch::IgnoringCase;
    for (const QByteArray& name : names) {
        if (QFile::decodeName(name).compare(part, Qt::CaseInsensitive) == 0)
            return name;
    }
    match = ResourceMatch::Missing;
    QStringEncoder gbk("GB18030");
    const QByteArray legacy = gbk.encode(part);
    if (gbk.hasError() || legacy == utf8)
        return {};
    for (const QByteArray& name : names) {
        if (name.size() == legacy.size() &&
            qstrnicmp(name.constData(), legacy.constData(), size_t(legacy.size())) == 0) {
            match = ResourceMatch::GbkBytes;
            return name;
        }
    }
    return {};
}

// Qt names files by UTF-8 text, so a name in GBK bytes has no QString that opens it. The link to a descriptor
// held open on it does, for every reader in this process and for the programs it starts.
QString pathForNative(const QByteArray& native)
{
    const QString decoded = QFile::decodeName(native);
    if (QFile::encodeName(decoded) == native)
        return decoded;
    static QMutex mutex;
    static QHash<QByteArray, int> held;
    const QMutexLocker lock(&mutex);
    struct stat onDisk {};
    struct stat opened {};
    int descriptor = held.value(native, -1);
    if (descriptor >= 0 && (::stat(native.constData(), &onDisk) != 0 || ::fstat(descriptor, &opened) != 0 ||
                            onDisk.st_dev != opened.st_dev || onDisk.st_ino != opened.st_ino)) {
        ::close(descriptor); // replaced or removed since
        held.remove(native);
        descriptor = -1;
    }
    if (descriptor < 0) {
        descriptor = ::open(native.constData(), O_PATH | O_CLOEXEC);
        if (descriptor < 0)
            return decoded;
        held.insert(native, descriptor);
    }
    return u"/proc/%1/fd/%2"_qs.arg(::getpid()).arg(descriptor);
}

} // namespace

QString resolveResourcePath(const QString& runDirectory, const QString& relative)
{
    ResourceMatch match = ResourceMatch::Exact;
    return resolveResourcePath(runDirectory, relative, match);
}

QString resolveResourcePath(const QString& runDirectory, const QString& relative, ResourceMatch& match)
{
    match = ResourceMatch::Exact;
    QString slashed = relative;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString exact = runDirectory + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (parts.isEmpty() || QFileInfo::exists(exact))
        return exact;

    QByteArray current = QFile::encodeName(runDirectory);
    for (const QString& part : parts) {
        ResourceMatch found = ResourceMatch::Exact;
        const QByteArray name = findEntry(current, part, found);
        if (name.isEmpty()) {
            match = ResourceMatch::Missing;
            return exact;
        }
        // A name found through its GBK bytes weighs more than one found by its case alone.
        match = qMax(match, found);
        current += '/' + name;
    }
    return pathForNative(current);
}
