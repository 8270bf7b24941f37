#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The bytes an MP3 decoder reads: a regular file through a buffer of its own, or bytes in memory.
// libmpg123 reads frame headers a few bytes at a time, which unbuffered costs a system call each.
class Mp3Source {
public:
    // Null unless path is a regular file that can be opened; never blocks on a FIFO or a device.
    static std::unique_ptr<Mp3Source> openFile(const QString& path);
    static std::unique_ptr<Mp3Source> fromBytes(QByteArray bytes);
    ~Mp3Source();
    Mp3Source(const Mp3Source&) = delete;
    Mp3Source& operator=(const Mp3Source&) = delete;

    // Once the flag is set, every read fails: a scan or seek in another thread gives up at its next read.
    void setCancelFlag(const std::atomic<bool>* cancelled) { m_cancelled = cancelled; }

    // Like POSIX read and lseek: bytes read (0 at the end) or the new offset; -1 on failure.
    std::int64_t read(void* out, std::size_t size);
    std::int64_t seek(std::int64_t offset, int whence);

private:
    Mp3Source() = default;
    bool refill();
    bool cancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }

    int m_fd = -1;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    // What the buffer holds: the file from m_windowStart on, m_windowLength bytes.
    QByteArray m_window;
    std::int64_t m_windowStart = 0;
    std::int64_t m_windowLength = 0;
    const std::atomic<bool>* m_cancelled = nullptr;
};
