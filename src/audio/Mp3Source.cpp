/*
 * Feeds the decoder from a regular file, another stream or a byte array through one read and seek
 * interface. Reads copy from a window over the data, and refill moves that window when the
 * position leaves it. For bytes in memory the window is the entire data and there is no stream, so
 * leaving it is the end. Seeking changes only the position, so a jump within the window costs no
 * stream read.
 */
#include "Mp3Source.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Large enough that a scan makes few system calls, small enough to stay in the cache.
constexpr std::int64_t bufferBytes = 64 * 1024;

// Owns the descriptor and closes it. pread takes its offset as an argument, so no shared file
// position has to be kept.
class FileStream final : public ResourceStream {
public:
    FileStream(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    ~FileStream() override { ::close(m_fd); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, void* out, qint64 length) override
    {
        for (;;) {
            const ssize_t got = ::pread(m_fd, out, std::size_t(length), off_t(offset));
            // A signal can interrupt the call before it reads anything; that is no error, so it is
            // tried again.
            if (got < 0 && errno == EINTR)
                continue;
            return got;
        }
    }

private:
    int m_fd;
    qint64 m_size;
};

} // namespace

std::unique_ptr<ResourceStream> openFileStream(const QString& path)
{
    // O_NONBLOCK: opening a FIFO named like an MP3 must not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // Checks the opened descriptor, not the path, so the file tested is the one that will be read.
    // Directories, FIFOs and devices are turned away.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileStream>(fd, info.st_size);
}

std::unique_ptr<Mp3Source> Mp3Source::openFile(const QString& path)
{
    return fromStream(openFileStream(path));
}

std::unique_ptr<Mp3Source> Mp3Source::fromStream(std::unique_ptr<ResourceStream> stream)
{
    if (!stream)
        return nullptr;
    std::unique_ptr<Mp3Source> source(new Mp3Source);
    // The size serves only seeks from the end; reads stop when the stream gives no more.
    source->m_size = std::max<qint64>(stream->size(), 0);
    source->m_stream = std::move(stream);
    // The buffer can stay uninitialised because the window length is still 0, which forces a
    // refill before the first copy.
    source->m_window = QByteArray(bufferBytes, Qt::Uninitialized);
    return source;
}

std::unique_ptr<Mp3Source> Mp3Source::fromBytes(QByteArray bytes)
{
    std::unique_ptr<Mp3Source> source(new Mp3Source);
    source->m_size = bytes.size();
    // The length has to be taken before the bytes are moved away.
    source->m_windowLength = bytes.size();
    source->m_window = std::move(bytes);
    return source;
}

Mp3Source::~Mp3Source() = default;

bool Mp3Source::refill()
{
    if (!m_stream)
        return false;
    const qint64 got = m_stream->readAt(m_position, m_window.data(), m_window.size());
    // The window starts at the position even after a failed read, but is then empty, so stale
    // bytes cannot be served.
    m_windowStart = m_position;
    m_windowLength = std::max<qint64>(got, 0);
    return got > 0;
}

std::int64_t Mp3Source::read(void* out, std::size_t size)
{
    if (cancelled())
        return -1;
    std::size_t done = 0;
    while (done < size) {
        // A read may span windows: with 64 KiB held and the position at 65534, a read of 4 copies
        // 2 bytes, refills at 65536 and copies 2 more.
        const bool inWindow = m_position >= m_windowStart && m_position < m_windowStart + m_windowLength;
        if (!inWindow && !refill())
            break;
        const std::int64_t available = m_windowStart + m_windowLength - m_position;
        const std::size_t count = std::size_t(std::min<std::int64_t>(available, std::int64_t(size - done)));
        std::memcpy(static_cast<char*>(out) + done, m_window.constData() + (m_position - m_windowStart), count);
        done += count;
        m_position += std::int64_t(count);
    }
    return std::int64_t(done);
}

std::int64_t Mp3Source::seek(std::int64_t offset, int whence)
{
    if (cancelled())
        return -1;
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = m_position;
    else if (whence == SEEK_END)
        base = m_size;
    else if (whence != SEEK_SET)
        return -1;
    // The base is never negative, so only a positive offset could overflow, and that is tested
    // before adding. A position past the end is accepted; reading there yields 0 bytes.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return -1;
    m_position = base + offset;
    return m_position;
}
