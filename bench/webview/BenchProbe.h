#pragma once

// Shared by the two benchmark children: when the animation's first frame is on screen, and how much
// memory the process and the Chromium processes it started hold.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace bench {

constexpr QRgb Fill = 0xff0000;

// The movie's shape is on screen: enough pixels of its colour in the window's picture.
inline bool shapeShown(QWidget& window)
{
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            count += qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60;
    }
    return count > 200;
}

// Polls the window until the shape shows; milliseconds since timer started, or -1 after timeoutMs.
inline qint64 waitForShape(QWidget& window, const QElapsedTimer& timer, qint64 timeoutMs = 60000)
{
    while (timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (shapeShown(window))
            return timer.elapsed();
    }
    return -1;
}

struct Memory {
    qint64 rssKb = 0;
    qint64 pssKb = 0; // shared pages split between the processes that map them
    int processes = 0;
};

inline qint64 fieldKb(const QByteArray& text, const char* name)
{
    const qsizetype at = text.indexOf(name);
    if (at < 0)
        return 0;
    return text.mid(at + qstrlen(name)).trimmed().split(' ').value(0).toLongLong();
}

// This process and all its descendants.
inline Memory treeMemory()
{
    std::multimap<qint64, qint64> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ...": comm may hold spaces, so read after the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), pid.toLongLong());
    }
    Memory memory;
    std::function<void(qint64)> add = [&](qint64 pid) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (status.open(QIODevice::ReadOnly))
            memory.rssKb += fieldKb(status.readAll(), "VmRSS:");
        if (rollup.open(QIODevice::ReadOnly))
            memory.pssKb += fieldKb(rollup.readAll(), "\nPss:");
        ++memory.processes;
        auto [from, to] = children.equal_range(pid);
        for (auto it = from; it != to; ++it)
            add(it->second);
    };
    add(QCoreApplication::applicationPid());
    return memory;
}

// Largest tree memory seen while the animation runs for durationMs.
inline Memory peakWhileRunning(int durationMs)
{
    Memory peak;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < durationMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        const Memory now = treeMemory();
        peak.rssKb = std::max(peak.rssKb, now.rssKb);
        peak.pssKb = std::max(peak.pssKb, now.pssKb);
        peak.processes = std::max(peak.processes, now.processes);
    }
    return peak;
}

// One line the parent reads back.
inline void report(qint64 navigateCallMs, qint64 firstFrameMs, const Memory& before, const Memory& peak)
{
    std::printf("RESULT navigate_call_ms=%lld first_frame_ms=%lld before_rss_kb=%lld peak_rss_kb=%lld "
                "peak_pss_kb=%lld processes=%d\n",
                navigateCallMs, firstFrameMs, before.rssKb, peak.rssKb, peak.pssKb, peak.processes);
    std::fflush(stdout);
}

} // namespace bench
