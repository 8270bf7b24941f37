#pragma once

#include <QByteArray>

// The image's own descriptor, open for the reader's lifetime: a later rename or replacement of the path
// changes nothing, and data reads are pread on it from any thread.
class ImageFile {
public:
    ImageFile() = default;
    ImageFile(int fd, qint64 size, QByteArray path) : m_fd(fd), m_size(size), m_path(std::move(path)) {}
    ImageFile(ImageFile&& other) noexcept;
    ImageFile& operator=(ImageFile&& other) noexcept;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    int fd() const { return m_fd; }
    qint64 size() const { return m_size; }
    const QByteArray& path() const { return m_path; }
    // A name for the same open file that libraries opening by name can take.
    QByteArray descriptorPath() const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
    QByteArray m_path;
};
