/*
 * Owns one descriptor, closed once: a move leaves -1 in the source, which its destructor then
 * skips.
 */
#include "ImageFile.h"

#include <utility>

#include <unistd.h>

ImageFile::ImageFile(ImageFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_path(std::move(other.m_path))
{
}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept
{
    // A self-move would otherwise close the very descriptor it has to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_path = std::move(other.m_path);
    }
    return *this;
}

ImageFile::~ImageFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray ImageFile::descriptorPath() const
{
    return QByteArray("/proc/self/fd/").append(QByteArray::number(m_fd));
}
