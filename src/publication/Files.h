#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// Reads a whole file; empty for a missing or unreadable file, a directory, or a file over maxBytes.
QByteArray readWholeFile(const QString& path, qint64 maxBytes = 256 * 1024 * 1024);

// Maps a resource path such as "\jpg\a-1.jpg" below runDirectory. Each component is looked up exactly first,
// then case-insensitively (publications copied from Windows media), then as its GBK bytes (copied from old
// discs). A GBK name that is not valid UTF-8 comes back as a /proc/<pid>/fd/<n> link to a descriptor this
// process keeps open, as Qt cannot name it otherwise. When nothing matches the exact path is returned, so the
// caller still gets a path that simply does not exist.
QString resolveResourcePath(const QString& runDirectory, const QString& relative);

// How a resource name was found on disk; the later kinds work here but not on every system.
enum class ResourceMatch { Exact, IgnoringCase, GbkBytes, Missing };

// The same lookup, also telling how the name matched.
QString resolveResourcePath(const QString& runDirectory, const QString& relative, ResourceMatch& match);

// A regular file opened for reading without ever blocking: a FIFO, a device or a folder at the path is refused
// before anything is read, and later reads see the file that was checked even if the path is replaced.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Why it is not open: "does not exist", "is not a regular file" or the system's reason.
    QString problem() const { return m_problem; }
    qint64 size() const { return m_size; }
    bool isExecutable() const { return m_executable; }
    // The next bytes, at most maxBytes; fewer at the end of the file or on a read error.
    QByteArray read(qint64 maxBytes);
    int descriptor() const { return m_descriptor; }
    // Leaves the descriptor open for good, for what was loaded from it.
    int keepOpen() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor = -1;
    qint64 m_size = -1;
    bool m_executable = false;
    QString m_problem;
};
