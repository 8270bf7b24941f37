#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// Reads a whole file; empty for a missing or unreadable file, a directory, or a file over maxBytes.
QByteArray readWholeFile(const QString& path, qint64 maxBytes = 256 * 1024 * 1024);

// A regular file opened for reading without ever blocking: a FIFO, a device or a folder at the path is refused
// before anything is read, and later reads see the file that was checked even if the path is replaced.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    // Takes over a descriptor opened for reading (with O_NONBLOCK, so a FIFO did not block the open).
    explicit RegularFile(int descriptor);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Why it is not open: "does not exist", "is not a regular file" or the system's reason.
    QString problem() const { return m_problem; }
    qint64 size() const { return m_size; }
    bool isExecutable() const { return m_executable; }
    // The next bytes, at most maxBytes; fewer at the end of the file or on a read error. Asking for more than
    // the file holds costs one read: it stops at the size the file had when opened.
    QByteArray read(qint64 maxBytes);
    int descriptor() const { return m_descriptor; }
    // Leaves the descriptor open for good, for what was loaded from it.
    int keepOpen() { return std::exchange(m_descriptor, -1); }

private:
    void take(int descriptor);

    int m_descriptor = -1;
    qint64 m_size = -1;
    qint64 m_position = 0;
    bool m_executable = false;
    QString m_problem;
};
