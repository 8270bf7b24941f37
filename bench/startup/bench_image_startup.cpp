// The sample publication (intro off) inside a 650 MB disc image and a zip of the same tree, against the
// unpacked folder: each started alternately in one run on a private Xvfb display, a fresh process each time.
// Figures per kind: the median time from exec to the main menu, from a click on a main entry to its sub-menu,
// from a click on a sub entry to its page and from a click on the second column to its text drawn; resident
// memory at the main menu and on the page; and, once under strace, the bytes read from the image (or from the
// folder's files) before the first window.
#include "BenchFigure.h"
#include "FillFiles.h"
#include "WindowProbe.h"
#include "XmlDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int DefaultRounds = 5;

struct Origin {
    const char* kind;
    QString path;
};

struct Samples {
    std::vector<double> firstWindowMs;
    std::vector<double> subMenuMs;
    std::vector<double> pageMs;
    std::vector<double> columnMs;
    std::vector<double> firstWindowMb;
    std::vector<double> pageMb;
};

// Time from a click to the next window of pid mapped, in ms; -1 when none came.
double clickToWindow(Display& display, pid_t pid, Point point)
{
    drainEvents(display);
    QElapsedTimer timer;
    timer.start();
    click(point);
    return double(waitForMap(display, pid, timer, 10000));
}

// Bytes folio reads through files under prefix before its first window is mapped: the process is run once
// under strace, with every read's file named, and killed as soon as a window of it maps.
qint64 bytesReadBeforeWindow(Display& display, const QString& program, const Origin& origin, const QString& prefix,
                             const QString& log)
{
    drainEvents(display);
    QElapsedTimer timer;
    timer.start();
    const pid_t tracer =
        spawn({QStringLiteral("/usr/bin/strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
               QStringLiteral("-s0"), QStringLiteral("-e"), QStringLiteral("trace=read,pread64,readv,preadv"),
               QStringLiteral("-o"), log, program, origin.path});
    pid_t player = 0;
    const bool mapped = tracer > 0 && waitForMap(display, 0, timer, 60000, &player) >= 0;
    if (player > 0)
        kill(player, SIGKILL);
    stop(tracer);
    if (!mapped)
        return -1;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // "123 pread64(7</tmp/x/big.iso>, ""..., 2048, 34816) = 2048"; calls split by another thread print the
    // descriptor on the first half and the result on the "resumed" half, so descriptors are followed per pid.
    static const QRegularExpression call(QStringLiteral(R"(^(\d+)\s+(?:p?readv?|pread64|preadv)\((\d+)<([^>]*)>)"));
    static const QRegularExpression resumed(QStringLiteral(R"(^(\d+)\s+<\.\.\. \w+ resumed>)"));
    static const QRegularExpression result(QStringLiteral(R"(\)\s+=\s+(\d+)\s*$)"));
    QHash<QString, bool> pending;
    qint64 bytes = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        bool counts = false;
        if (const QRegularExpressionMatch m = call.match(line); m.hasMatch()) {
            counts = m.captured(3).startsWith(prefix);
            if (line.endsWith(QLatin1String("<unfinished ...>"))) {
                pending.insert(m.captured(1), counts);
                continue;
            }
        } else if (const QRegularExpressionMatch r = resumed.match(line); r.hasMatch()) {
            counts = pending.take(r.captured(1));
        }
        if (const QRegularExpressionMatch n = result.match(line); counts && n.hasMatch())
            bytes += n.captured(1).toLongLong();
    }
    return bytes;
}

} // namespace

int main(int argc, char* argv[])
{
    // bench_image_startup [rounds] [program]: another build of folio may stand in for this one.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : DefaultRounds;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(FOLIO_PROGRAM);
    QTemporaryDir dir;
    const QString tree = dir.path() + u"/publication";
    if (!dir.isValid() || !QDir().mkpath(tree) || !makePublication(QStringLiteral(SAMPLE_FOLDER), tree) ||
        !fill::addFiles(tree)) {
        std::fprintf(stderr, "bench_image_startup: cannot make the publication tree in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QString iso = dir.path() + u"/big.iso";
    const QString zip = dir.path() + u"/big.zip";
    if (!fill::makeIsoAndZip(tree, iso, zip)) {
        std::fprintf(stderr, "bench_image_startup: genisoimage or zip failed\n");
        return 1;
    }
    std::printf("image sizes: iso %.0f MB, zip %.0f MB\n", QFileInfo(iso).size() / 1e6, QFileInfo(zip).size() / 1e6);
    XmlDocument document;
    document.load(tree + u"/start.sml");
    const std::optional<Point> mainEntry = centreOf(document, QStringLiteral("@1/@2/主目录/主目录1"));
    const std::optional<Point> subEntry = centreOf(document, QStringLiteral("@1/@2/子目录/子目录1"));
    const std::optional<Point> secondColumn = centreOf(document, QStringLiteral("@1/@2/内容页/栏目2"));
    const std::optional<Area> textBox = areaOf(document, QStringLiteral("@1/@2/内容页/文本框"));
    if (!mainEntry || !subEntry || !secondColumn || !textBox) {
        std::fprintf(stderr, "bench_image_startup: the sample has no first main and sub entry, second column or "
                             "text box\n");
        return 1;
    }

    qunsetenv("QT_QPA_PLATFORM");
    Display display;
    if (!startDisplay(display)) {
        std::fprintf(stderr, "bench_image_startup: Xvfb did not start\n");
        return 1;
    }
    const std::vector<Origin> origins{{"folder", tree}, {"iso", iso}, {"zip", zip}};
    std::vector<Samples> samples(origins.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < origins.size(); ++turn) {
            // Rotate which goes first, so a warm cache favours none.
            const size_t which = (turn + size_t(round)) % origins.size();
            Samples& figures = samples[which];
            drainEvents(display);
            QElapsedTimer timer;
            timer.start();
            const pid_t pid = spawn({program, origins[which].path});
            const qint64 mapped = pid > 0 ? waitForMap(display, pid, timer) : -1;
            if (mapped < 0) {
                std::fprintf(stderr, "bench_image_startup: no window from the %s\n", origins[which].kind);
                if (pid > 0)
                    stop(pid);
                closeDisplay(display);
                return 1;
            }
            figures.firstWindowMs.push_back(double(mapped));
            QThread::msleep(700);
            figures.firstWindowMb.push_back(memoryOf(pid).rssKb / 1024.0);
            figures.subMenuMs.push_back(clickToWindow(display, pid, *mainEntry));
            QThread::msleep(500);
            figures.pageMs.push_back(clickToWindow(display, pid, *subEntry));
            QThread::msleep(1500);
            figures.pageMb.push_back(memoryOf(pid).rssKb / 1024.0);
            figures.columnMs.push_back(clickToChange(display, *secondColumn, *textBox));
            stop(pid);
        }
    }
    std::printf("rounds: %d (medians)\n", rounds);
    std::printf("%-7s %12s %10s %10s %10s %12s %10s %14s\n", "", "first window", "sub-menu", "page", "column",
                "resident menu", "page", "bytes read");
    const double folderFirst = median(samples[0].firstWindowMs);
    for (size_t i = 0; i < origins.size(); ++i) {
        const Origin& origin = origins[i];
        const QString prefix = i == 0 ? tree + u'/' : origin.path;
        const qint64 bytes = bytesReadBeforeWindow(display, program, origin, prefix,
                                                   dir.path() + u"/strace-" + QLatin1String(origin.kind));
        const double first = median(samples[i].firstWindowMs), sub = median(samples[i].subMenuMs),
                     page = median(samples[i].pageMs), column = median(samples[i].columnMs),
                     menuMb = median(samples[i].firstWindowMb), pageMb = median(samples[i].pageMb);
        std::printf("%-7s %9.1f ms %7.1f ms %7.1f ms %7.1f ms %9.1f MB %7.1f MB %11.2f MB\n", origin.kind, first, sub,
                    page, column, menuMb, pageMb, bytes / 1e6);
        const auto figure = [&origin](const char* what, double value, const char* unit) {
            const QByteArray name = QByteArray("image_startup.").append(origin.kind).append('.').append(what);
            printFigure(name.constData(), value, unit);
        };
        figure("first_window", first, "ms");
        figure("sub_menu", sub, "ms");
        figure("page", page, "ms");
        figure("column", column, "ms");
        figure("rss", menuMb, "MB");
        figure("page_rss", pageMb, "MB");
        figure("bytes_before_window", bytes / 1e6, "MB");
        if (i > 0)
            figure("first_window_ratio", folderFirst > 0 ? first / folderFirst : 0.0, "x");
    }
    closeDisplay(display);
    return 0;
}
