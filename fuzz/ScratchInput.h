#pragma once

#include <QByteArray>
#include <QString>

// One fuzz input as a file, for readers that take only a path. It lives in memory-backed storage (/dev/shm
// where there is one) and is removed when the object goes, so a long run leaves nothing behind.
class ScratchInput {
public:
    ScratchInput(const QByteArray& bytes, const QString& name);
    ~ScratchInput();
    ScratchInput(const ScratchInput&) = delete;
    ScratchInput& operator=(const ScratchInput&) = delete;

    // Empty when the file could not be written.
    QString path() const;

private:
    QString m_file;
    bool m_written = false;
};
