// Start-up of folio on the sample publication (its intro switched off, so the main menu is the first window)
// against a floor program, a bare Qt window showing the same background picture. Both are started
// alternately in one run on a private Xvfb display; each measurement is a fresh process. Prints the
// median time from exec to the first window being mapped, the resident memory at the first window, and
// folio's resident memory on a content page with its music playing (run under scripts/with-pulse.sh).
#include "BenchFigure.h"
#include "WindowProbe.h"
#include "XmlDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int DefaultRounds = 7;

struct Samples {
    std::vector<double> mapMs;
    std::vector<double> cpuMs;
    std::vector<double> firstWindowMb;
    std::vector<double> pageMb;
    std::vector<double> peakMb;
};

} // namespace

int main(int argc, char* argv[])
{
    // bench_startup [rounds] [program]: another build of folio may stand in for this one.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : DefaultRounds;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(FOLIO_PROGRAM);
    QTemporaryDir folder;
    const QString publication = folder.path() + u"/publication";
    if (!QDir().mkpath(publication) || !makePublication(QStringLiteral(SAMPLE_FOLDER), publication)) {
        std::fprintf(stderr, "bench_startup: cannot copy the sample from %s\n", SAMPLE_FOLDER);
        return 1;
    }
    XmlDocument document;
    document.load(publication + u"/start.sml");
    const std::optional<Point> mainEntry = centreOf(document, QStringLiteral("@1/@2/主目录/主目录1"));
    const std::optional<Point> subEntry = centreOf(document, QStringLiteral("@1/@2/子目录/子目录1"));

    qunsetenv("QT_QPA_PLATFORM");
    Display display;
    if (!startDisplay(display)) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    const bool sound = soundServerUp();
    const QString picture = publication + u"/bmp/主目录底图.bmp";

    Samples folio, floor;
    int musicMissing = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Alternate which goes first, so a warm cache favours neither.
            const bool isFolio = (turn == 0) == (round % 2 == 0);
            const QStringList command =
                isFolio ? QStringList{program, publication} : QStringList{QStringLiteral(FLOOR_PROGRAM), picture};
            Samples& samples = isFolio ? folio : floor;
            drainEvents(display);
            QElapsedTimer timer;
            timer.start();
            const pid_t pid = spawn(command);
            const qint64 mapped = pid > 0 ? waitForMap(display, pid, timer) : -1;
            if (mapped < 0) {
                std::fprintf(stderr, "bench_startup: %s mapped no window\n", qPrintable(command.first()));
                if (pid > 0)
                    stop(pid);
                return 1;
            }
            samples.mapMs.push_back(double(mapped));
            samples.cpuMs.push_back(cpuMsOf(pid));
            QThread::msleep(700);
            samples.firstWindowMb.push_back(memoryOf(pid).rssKb / 1024.0);
            if (isFolio && mainEntry && subEntry) {
                click(*mainEntry);
                QThread::msleep(500);
                click(*subEntry);
                QThread::msleep(1500);
                if (sound && !musicPlays())
                    ++musicMissing;
                const Memory memory = memoryOf(pid);
                samples.pageMb.push_back(memory.rssKb / 1024.0);
                samples.peakMb.push_back(memory.peakKb / 1024.0);
            }
            stop(pid);
        }
    }
    closeDisplay(display);

    const double folioMs = median(folio.mapMs), floorMs = median(floor.mapMs);
    const double folioMb = median(folio.firstWindowMb), floorMb = median(floor.firstWindowMb);
    std::printf("rounds: %d (medians)\n", rounds);
    std::printf("exec to first window mapped:  folio %.1f ms   floor %.1f ms   ratio %.2f\n", folioMs, floorMs,
                floorMs > 0 ? folioMs / floorMs : 0.0);
    const double folioCpu = median(folio.cpuMs), floorCpu = median(floor.cpuMs);
    std::printf("processor time to the window: folio %.1f ms   floor %.1f ms   ratio %.2f\n", folioCpu, floorCpu,
                floorCpu > 0 ? folioCpu / floorCpu : 0.0);
    std::printf("resident at the main menu:    folio %.1f MB   floor %.1f MB   ratio %.2f\n", folioMb, floorMb,
                floorMb > 0 ? folioMb / floorMb : 0.0);
    std::printf("folio on a content page:      resident %.1f MB   peak %.1f MB   music %s\n", median(folio.pageMb),
                median(folio.peakMb),
                !sound         ? "not checked (no PULSE_SERVER)"
                : musicMissing ? "MISSING in some rounds"
                               : "playing");
    printFigure("startup.first_window", folioMs, "ms");
    printFigure("startup.first_window_ratio", floorMs > 0 ? folioMs / floorMs : 0.0, "x");
    printFigure("startup.first_window_cpu", folioCpu, "ms");
    printFigure("startup.first_window_cpu_ratio", floorCpu > 0 ? folioCpu / floorCpu : 0.0, "x");
    printFigure("startup.rss", folioMb, "MB");
    printFigure("startup.rss_ratio", floorMb > 0 ? folioMb / floorMb : 0.0, "x");
    printFigure("startup.page_rss", median(folio.pageMb), "MB");
    printFigure("startup.page_peak_rss", median(folio.peakMb), "MB");
    return 0;
}
