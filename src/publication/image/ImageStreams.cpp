/*
 * Serves reads at an offset from memory or from a range of the image, with negative arguments
 * giving -1 and an offset at or past the end giving 0.
 */
#include "ImageStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

qint64 MemoryStream::readAt(qint64 offset, void* out, qint64 length)
{
    if (offset < 0 || length < 0)
        return -1;
    if (offset >= m_bytes.size())
        return 0;
    const qint64 count = std::min(length, qint64(m_bytes.size()) - offset);
    std::memcpy(out, m_bytes.constData() + offset, size_t(count));
    return count;
}

qint64 FileRangeStream::readAt(qint64 offset, void* out, qint64 length)
{
    if (offset < 0 || length < 0)
        return -1;
    if (offset >= m_size)
        return 0;
    // Of 100 bytes, a request for 20 at offset 90 is cut to 10, so a read cannot run into the
    // image data after the range.
    const qint64 count = std::min(length, m_size - offset);
    for (;;) {
        const ssize_t got = ::pread(m_file->fd(), out, size_t(count), off_t(m_start + offset));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

bool preadFully(int fd, qint64 offset, char* out, qint64 length)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, out, size_t(length), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early; going on would loop forever.
        if (got <= 0)
            return false;
        out += got;
        offset += got;
        length -= got;
    }
    return true;
}
