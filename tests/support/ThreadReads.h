#pragma once

#include <QFile>

// Bytes the calling thread has read with read system calls so far (files, pipes), and how many calls it
// made: what a step costs the UI thread, whatever the machine's speed.
struct ThreadReads {
    qint64 bytes = -1;
    qint64 calls = -1;

    static ThreadReads now()
    {
        QFile io(QStringLiteral("/proc/thread-self/io"));
        ThreadReads reads;
        if (!io.open(QIODevice::ReadOnly))
            return reads;
        // Reading this file counts too, after the figures are taken.
        const QByteArray text = io.readAll();
        reads.bytes = field(text, "rchar: ");
        reads.calls = field(text, "syscr: ");
        return reads;
    }

    // What happened since earlier; one read of about 100 bytes took the figures.
    ThreadReads since(const ThreadReads& earlier) const { return {bytes - earlier.bytes, calls - earlier.calls}; }

private:
    static qint64 field(const QByteArray& text, const char* name)
    {
        const qsizetype at = text.indexOf(name);
        if (at < 0)
            return -1;
        const qsizetype start = at + qsizetype(qstrlen(name));
        return text.mid(start, text.indexOf('\n', start) - start).toLongLong();
    }
};
