// Find in the publication of 10 main entries × 10 sub entries × 4 columns: the first search, which reads and
// decrypts every page on a worker thread while the UI thread keeps answering, every later keystroke, and the
// memory the kept texts take.

#include "BenchFigure.h"
#include "FindWindow.h"
#include "FolderPublication.h"
#include "LargePublication.h"
#include "PageText.h"
#include "PlayerSettings.h"
#include "ProjectDocument.h"
#include "PublicationSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 5;

struct FirstSearch {
    double seconds = 0;
    double longestUiGapMs = 0; // the longest the UI thread went without a turn of its event loop meanwhile
    qint64 heldBytes = 0;      // memory the kept texts take
    qint64 textBytes = 0;
    qsizetype pages = 0;
};

FirstSearch firstSearch(const QList<PageRoad>& roads, const QString& folder)
{
    FirstSearch result;
    const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(folder));
    auto search = std::make_unique<PublicationSearch>(roads, publication.get(), PlayerSettings().pageTextPassword);
    QEventLoop loop;
    QObject::connect(search.get(), &PublicationSearch::ready, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTurn;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        result.longestUiGapMs = std::max(result.longestUiGapMs, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTurn.start();
    ticker.start(1);
    search->start();
    loop.exec();
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    ticker.stop();
    result.heldBytes = search->index().heldBytes();
    result.textBytes = search->index().textBytes();
    result.pages = search->index().pageCount();
    return result;
}

struct Keystrokes {
    double slowestMs = 0;
    qsizetype mostHits = 0;
};

// Queries as a reader types them, each keystroke searched in every page with its listed hits given their context.
Keystrokes keystrokes(const QList<PageRoad>& roads, const QString& folder)
{
    const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(folder));
    PublicationSearch search(roads, publication.get(), PlayerSettings().pageTextPassword);
    QEventLoop loop;
    QObject::connect(&search, &PublicationSearch::ready, &loop, &QEventLoop::quit);
    search.start();
    loop.exec();
    Keystrokes result;
    for (const QString& query : {u"明月几时有"_qs, u"的"_qs, u"，"_qs, u"Moon"_qs}) {
        for (qsizetype typed = 1; typed <= query.size(); ++typed) {
            const FoldedQuery folded = foldQuery(query.left(typed));
            // The best of a few runs: on a shared machine a single one may wait for a processor.
            double bestMs = 1e9;
            for (int run = 0; run < Runs; ++run) {
                QElapsedTimer timer;
                timer.start();
                const SearchResults results = search.index().search(folded, FindWindow::MostListed);
                bestMs = std::min(bestMs, double(timer.nsecsElapsed()) / 1e6);
                result.mostHits = std::max(result.mostHits, results.total);
            }
            result.slowestMs = std::max(result.slowestMs, bestMs);
        }
    }
    return result;
}

// Every page replaced by 10,000 characters of verse, its own code in it, as GBK under the default password.
bool writeLongPages(const QList<PageRoad>& roads, const QString& folder)
{
    const QString verse = QStringLiteral("明月几时有？把酒问青天。不知天上宫阙，今夕是何年。\r\n");
    QStringEncoder gbk("GB18030");
    for (const PageRoad& road : roads) {
        QString text = road.code() + u"\r\n";
        while (text.size() < 10000)
            text += verse;
        if (!writePageFile(folder + u"/cug/" + road.code() + u".cug", gbk.encode(text),
                           PlayerSettings().pageTextPassword))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !makeLargePublication(QStringLiteral(FOLIO_SAMPLE_DIR), dir.path())) {
        std::fprintf(stderr, "bench_find: cannot make the publication from %s\n", FOLIO_SAMPLE_DIR);
        return 1;
    }
    ProjectDocument document;
    if (!document.load(dir.filePath(u"start.sml"_qs))) {
        std::fprintf(stderr, "bench_find: start.sml does not load\n");
        return 1;
    }
    const QList<PageRoad> roads = readerRoads(document);

    // The first one in a process pays for loading libarchive and working out the fold table too.
    const FirstSearch cold = firstSearch(roads, dir.path());
    std::vector<double> warm;
    FirstSearch last;
    for (int run = 0; run < Runs; ++run) {
        last = firstSearch(roads, dir.path());
        warm.push_back(last.seconds);
    }
    std::sort(warm.begin(), warm.end());

    const Keystrokes typed = keystrokes(roads, dir.path());

    // The same publication with pages of a long chapter each: 400 pages of 10,000 characters.
    if (!writeLongPages(roads, dir.path())) {
        std::fprintf(stderr, "bench_find: cannot write the long pages\n");
        return 1;
    }
    const FirstSearch long_ = firstSearch(roads, dir.path());
    const Keystrokes typedLong = keystrokes(roads, dir.path());

    std::printf("pages read: %lld of %lld roads; %lld characters kept\n", qlonglong(last.pages),
                qlonglong(roads.size()), qlonglong(last.textBytes / 2));
    std::printf("first search: %.3f s cold, %.3f s warm (median of %d); longest UI thread gap %.1f ms\n", cold.seconds,
                warm[warm.size() / 2], Runs, std::max(cold.longestUiGapMs, last.longestUiGapMs));
    std::printf("slowest keystroke: %.2f ms (most hits %lld)\n", typed.slowestMs, qlonglong(typed.mostHits));
    std::printf("kept texts: %lld bytes held for %lld bytes of text\n", qlonglong(last.heldBytes),
                qlonglong(last.textBytes));
    printFigure("find.first_search_cold", cold.seconds, "s");
    printFigure("find.first_search", warm[warm.size() / 2], "s");
    printFigure("find.first_search_ui_gap", std::max(cold.longestUiGapMs, last.longestUiGapMs), "ms");
    printFigure("find.keystroke", typed.slowestMs, "ms");
    printFigure("find.memory_ratio", double(last.heldBytes) / double(std::max<qint64>(1, last.textBytes)), "x");

    std::printf("long pages: %lld characters kept; first search %.3f s, longest UI thread gap %.1f ms; slowest "
                "keystroke %.2f ms (most hits %lld); %lld bytes held\n",
                qlonglong(long_.textBytes / 2), long_.seconds, long_.longestUiGapMs, typedLong.slowestMs,
                qlonglong(typedLong.mostHits), qlonglong(long_.heldBytes));
    printFigure("find.long_first_search", long_.seconds, "s");
    printFigure("find.long_keystroke", typedLong.slowestMs, "ms");
    printFigure("find.long_memory_ratio", double(long_.heldBytes) / double(std::max<qint64>(1, long_.textBytes)), "x");
    return last.pages == roads.size() && long_.pages == roads.size() ? 0 : 1;
}
