#pragma once

#include "ResourceStream.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// A regular file as a stream; null unless path is one that can be opened. Never blocks on a FIFO or a device.
std::unique_ptr<ResourceStream> openFileStream(const QString& path);

// The bytes an MP3 decoder reads: a stream through a buffer of its own, or bytes in memory.
// libmpg123 reads frame headers a few bytes at a time, which unbuffered costs a read of the stream each.
class Mp3Source {
public:
    static std::unique_ptr<Mp3Source> openFile(const QString& path);
    // Null for a null stream.
    static std::unique_ptr<Mp3Source> fromStream(std::unique_ptr<ResourceStream> stream);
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

    std::unique_ptr<ResourceStream> m_stream;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    // What the buffer holds: the stream from m_windowStart on, m_windowLength bytes.
    QByteArray m_window;
    std::int64_t m_windowStart = 0;
    std::int64_t m_windowLength = 0;
    const std::atomic<bool>* m_cancelled = nullptr;
};
