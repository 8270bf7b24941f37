// folio-export on a publication of 10 main entries × 10 sub entries × 4 columns with real pages and MP3s:
// the walk, the book and its package, as the tool does them.

#include "BenchFigure.h"
#include "Book.h"
#include "EpubExport.h"
#include "LargePublication.h"
#include "PlayerSettings.h"
#include "ToolStart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 5;

// Linux gives ru_maxrss in kilobytes, so 204800 becomes 200. It is the high-water mark of the
// whole process and never falls, so it also covers making the publication.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char* argv[])
{
    prepareOffscreenWalk(); // as the tool does
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The publication gets a folder of its own, so that the book written beside it is not among
    // the files being exported. makeLargePublication creates the folder.
    const QString folder = dir.filePath(QStringLiteral("publication"));
    if (!dir.isValid() || !makeLargePublication(QStringLiteral(FOLIO_SAMPLE_DIR), folder)) {
        std::fprintf(stderr, "bench_export: cannot make the publication from %s\n", FOLIO_SAMPLE_DIR);
        return 1;
    }
    const QString out = dir.filePath(QStringLiteral("book.epub"));
    std::vector<double> seconds;
    int pages = 0;
    int leftOut = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QString problem;
        const std::optional<Book> book = readBook(folder, PlayerSettings(), problem);
        // The list starts with what reading left out and is counted only after writeEpub has been
        // given it. Without a book it stays empty, and the test below stops before the empty
        // optional is used.
        QStringList missing = book ? book->leftOut : QStringList();
        if (!book || !writeEpub(*book, out, missing, problem)) {
            std::fprintf(stderr, "bench_export: %s\n", qPrintable(problem));
            return 1;
        }
        // One sample covers both reading the publication and writing the package. Each run writes
        // to the same path, so the size printed below is that of the last book.
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        pages = int(book->pages.size());
        leftOut = int(missing.size());
    }
    std::sort(seconds.begin(), seconds.end());
    const double peak = peakMegabytes();
    std::printf("folio-export, 10 x 10 x 4 publication, %d pages, %d left out, book of %.1f MB\n", pages, leftOut,
                double(QFileInfo(out).size()) / 1e6);
    std::printf("time: best %.2f s, median %.2f s, worst %.2f s over %d runs (target: under 2 s)\n", seconds.front(),
                seconds[seconds.size() / 2], seconds.back(), Runs);
    std::printf("peak memory: %.0f MB (target: under 200 MB)\n", peak);
    printFigure("export.time", seconds[seconds.size() / 2], "s");
    printFigure("export.peak_memory", peak, "MB");
    // Anything left out in the last run makes the exit code 1; missing the time or memory target
    // does not.
    return leftOut == 0 ? 0 : 1;
}
