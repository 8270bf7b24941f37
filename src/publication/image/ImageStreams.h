#pragma once

#include "ResourceStream.h"

#include "ImageFile.h"

#include <QByteArray>

#include <memory>

// A stream over bytes already in memory.
class MemoryStream final : public ResourceStream {
public:
    explicit MemoryStream(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 size() const override { return m_bytes.size(); }
    qint64 readAt(qint64 offset, void* out, qint64 length) override;

private:
    QByteArray m_bytes;
};

// A stream over a contiguous run of an image's bytes, by pread; it keeps the image open while it lives.
class FileRangeStream final : public ResourceStream {
public:
    FileRangeStream(std::shared_ptr<const ImageFile> file, qint64 start, qint64 size)
        : m_file(std::move(file)), m_start(start), m_size(size)
    {
    }
    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, void* out, qint64 length) override;

private:
    std::shared_ptr<const ImageFile> m_file;
    qint64 m_start;
    qint64 m_size;
};

// Reads length bytes at offset of fd, retrying short reads; false on an error or an early end.
bool preadFully(int fd, qint64 offset, char* out, qint64 length);
