// folio-check on a publication of 10 main entries × 10 sub entries × 4 columns with real pages and MP3s.

#include "BenchFigure.h"
#include "BenchPictures.h"
#include "Checker.h"
#include "LargePublication.h"
#include "PlayerSettings.h"
#include "ToolStart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// With an odd number of runs the median is a measured value: 5 / 2 gives index 2, the middle of
// the five sorted times.
constexpr int Runs = 5;

} // namespace

// The exit code is 0 only when the last timed run found no errors or warnings. The targets are
// printed for the reader and a missed one does not change the code.
int main(int argc, char* argv[])
{
    prepareOffscreenWalk(); // as the tool does
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !makeLargePublication(QStringLiteral(FOLIO_SAMPLE_DIR), dir.path())) {
        std::fprintf(stderr, "bench_check: cannot make the publication from %s\n", FOLIO_SAMPLE_DIR);
        return 1;
    }
    std::vector<double> seconds;
    CheckResult last;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QString problem;
        const std::optional<CheckResult> result = checkPublication(dir.path(), PlayerSettings(), problem);
        // The time is taken before the result is tested, so copying it to last below stays out of
        // the figure.
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        if (!result) {
            std::fprintf(stderr, "bench_check: %s\n", qPrintable(problem));
            return 1;
        }
        last = *result;
    }
    // Sorted, the front is the best time and the back the worst; the prints below rely on this
    // order.
    std::sort(seconds.begin(), seconds.end());

    // The same with the content page's background made for a large screen: once, as one folio-check process
    // meets it, the picture's decoding included.
    if (!writePaletteBackground(dir.filePath(u"bmp/内容页底图.bmp"_qs), QSize(4000, 3000))) {
        std::fprintf(stderr, "bench_check: cannot write the large background\n");
        return 1;
    }
    // This check comes after the timed runs because the new background stays in the folder and
    // would slow them. It is timed once and must only yield a result: its findings are neither
    // printed nor counted in the exit code.
    QElapsedTimer largeTimer;
    largeTimer.start();
    QString largeProblem;
    if (!checkPublication(dir.path(), PlayerSettings(), largeProblem)) {
        std::fprintf(stderr, "bench_check: %s\n", qPrintable(largeProblem));
        return 1;
    }
    const double largeSeconds = double(largeTimer.nsecsElapsed()) / 1e9;

    std::printf("folio-check, 10 x 10 x 4 publication, %d roads, %d findings\n", int(last.roads.size()),
                last.errors() + last.warnings());
    std::printf("time: best %.2f s, median %.2f s, worst %.2f s over %d runs (target: under 2 s)\n", seconds.front(),
                seconds[seconds.size() / 2], seconds.back(), Runs);
    std::printf("files read: %d (%d different)\n", last.filesRead, last.distinctFiles);
    printFigure("check.time", seconds[seconds.size() / 2], "s");
    printFigure("check.files_read", last.filesRead, "files");
    // The ratio sets the single large run against the median of the ordinary ones: 1.5 s against a
    // median of 1.0 s prints as 1.50 x.
    const double median = seconds[seconds.size() / 2];
    std::printf("with a 4000 x 3000 content background: %.2f s, %.2f x the median (target: under 2 x)\n", largeSeconds,
                largeSeconds / median);
    printFigure("check.large_background_time", largeSeconds, "s");
    printFigure("check.large_background_ratio", largeSeconds / median, "x");
    return last.errors() + last.warnings() == 0 ? 0 : 1;
}
