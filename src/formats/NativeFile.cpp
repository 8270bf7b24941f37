/*
 * Reads regular files through a descriptor that is checked once and then kept. Both constructors
 * hand it to take, which checks the descriptor itself rather than the path; read then advances
 * m_position until the size found there is reached.
 */
#include "NativeFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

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
    take(descriptor);
}

RegularFile::RegularFile(int descriptor)
{
    if (descriptor < 0) {
        m_problem = u"does not exist"_qs;
        return;
    }
    take(descriptor);
}

// Owns the descriptor from here on: it is closed at once if refused, otherwise by the destructor
// unless keepOpen gave it up.
void RegularFile::take(int descriptor)
{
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
    // Room for what remains plus one byte, however much is asked for: 100 bytes left and a
    // maxBytes of 1000 give a buffer of 101. The extra byte lets readWholeFile notice growth past
    // its limit.
    bytes.resize(qMin(maxBytes, qMax<qint64>(m_size - m_position, 0) + 1));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(m_descriptor, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
        m_position += got;
        // A regular file gives all it has in one call; asking again would only hear its end.
        if (m_position >= m_size)
            break;
    }
    // Drops the unfilled rest; after a read error the bytes already read are still returned.
    bytes.truncate(filled);
    return bytes;
}
