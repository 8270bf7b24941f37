// Time from BrowserBox::navigate to the first animation frame on screen, and the memory of the whole
// process tree while the animation plays, for folio's lazily loaded web view module and, in the same run,
// for a plain QWebEngineView program showing the same wrapper page (bench_webview_bare). Each measurement
// is a fresh process, so both pay a cold Chromium start.
#include "BenchFigure.h"
#include "BenchProbe.h"
#include "BrowserBox.h"
#include "BrowserEngineLoader.h"
#include "SwfWriter.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int DefaultRounds = 5;

// Child mode: measures one cold navigation in this process and hands the figures back on stdout
// through bench::report. The exit code tells runParent whether the round counts.
int runFolio(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The movie is read into memory before the timer starts, so disk time stays out of the
    // figures.
    const BrowserMovie movie{QStringLiteral("swf/片头动画.swf"), file.readAll()};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    LazyBrowserEngine engine;
    auto* box = new BrowserBox(QStringLiteral("box"), &engine, &window);
    layout->addWidget(box);
    window.resize(800, 600);
    window.show();
    // Waiting for exposure keeps the window's own creation and mapping out of the navigation time.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // Taken before navigate, so this baseline holds only the process with its empty box.
    const bench::Memory before = bench::treeMemory();

    QElapsedTimer timer;
    timer.start();
    box->navigate(movie);
    // How long the call itself blocks the caller. The timer is not restarted, so the first-frame
    // time below includes this part.
    const qint64 navigateCall = timer.elapsed();

    const qint64 firstFrame = bench::waitForShape(window, timer);
    const bench::Memory peak = bench::peakWhileRunning(3000);
    bench::report(navigateCall, firstFrame, before, peak);
    return firstFrame < 0 ? 1 : 0;
}

struct Result {
    double navigateCallMs = 0, firstFrameMs = 0, beforeRssMb = 0, peakRssMb = 0, peakPssMb = 0;
    int processes = 0;
};

// Runs one measurement to its end and parses its RESULT line. The limit of 120 s leaves room for
// the 60 s wait for the shape and the 3 s of memory sampling.
bool runChild(const QString& program, const QStringList& args, Result& result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(program), child.exitCode());
        return false;
    }
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    auto field = [&](const char* name) {
        // Matches digits only, and a missing field reads as 0. A first frame of -1 never gets
        // here, because that child exits with 1.
        const QRegularExpression re(QStringLiteral("%1=(\\d+)").arg(QLatin1String(name)));
        return re.match(out).captured(1).toDouble();
    };
    // The order must follow the declaration of Result. Memory arrives in KiB, so 204800 becomes
    // 200.
    result = {field("navigate_call_ms"),   field("first_frame_ms"),     field("before_rss_kb") / 1024,
              field("peak_rss_kb") / 1024, field("peak_pss_kb") / 1024, int(field("processes"))};
    return out.contains(u"RESULT");
}

// Takes a copy, so the caller's order survives the sort. Values must not be empty. An even count
// averages the middle two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Needs at least one result. The process count is the last round's, not a median.
void printRow(const char* name, const std::vector<Result>& results)
{
    auto column = [&](double Result::*member) {
        std::vector<double> v;
        for (const Result& r : results)
            v.push_back(r.*member);
        return v;
    };
    const std::vector<double> frames = column(&Result::firstFrameMs);
    std::printf("%-22s %8.0f %8.0f %8.0f %10.0f %12.0f %11.0f %11.0f %6d\n", name, median(frames),
                *std::min_element(frames.begin(), frames.end()), *std::max_element(frames.begin(), frames.end()),
                median(column(&Result::navigateCallMs)), median(column(&Result::beforeRssMb)),
                median(column(&Result::peakRssMb)), median(column(&Result::peakPssMb)), results.back().processes);
}

int runParent(int rounds)
{
    const QString bin = QCoreApplication::applicationDirPath();
    const QString player = bin + QStringLiteral("/webview/player.html");
    if (!QFile::exists(bin + QStringLiteral("/webview/ruffle/ruffle.js"))) {
        std::fprintf(stderr, "Ruffle is not installed in %s/webview/ruffle: build folio_webview first\n",
                     qPrintable(bin));
        return 1;
    }
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("片头动画.swf")); // the intro's size and length
    QFile file(movie);
    if (!file.open(QIODevice::WriteOnly) || file.write(writeSwf(SwfAnimation{})) <= 0)
        return 1;
    // Closing flushes the buffered bytes, so the children find the whole movie on disk.
    file.close();

    // Both programs run once in each round, so a drift in the machine's load touches both. One
    // failed child ends the benchmark without a table.
    std::vector<Result> folio, bare;
    for (int round = 0; round < rounds; ++round) {
        Result r;
        if (!runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("--folio"), movie}, r))
            return 1;
        folio.push_back(r);
        if (!runChild(bin + QStringLiteral("/bench_webview_bare"), {player, movie}, r))
            return 1;
        bare.push_back(r);
    }

    std::printf("webview: navigate to first animation frame, 800x600 box, cold process each, %d rounds\n", rounds);
    std::printf("%-22s %8s %8s %8s %10s %12s %11s %11s %6s\n", "", "median", "min", "max", "navigate", "RSS before",
                "peak RSS", "peak PSS", "procs");
    std::printf("%-22s %8s %8s %8s %10s %12s %11s %11s %6s\n", "", "ms", "ms", "ms", "call ms", "MB", "MB", "MB", "");
    printRow("folio (lazy module)", folio);
    printRow("bare QWebEngineView", bare);
    auto frames = [](const std::vector<Result>& rs) {
        std::vector<double> v;
        for (const Result& r : rs)
            v.push_back(r.firstFrameMs);
        return median(v);
    };
    // Ratio of the two medians: 1100 ms against 1000 ms prints 1.10x, just within the goal.
    std::printf("first frame ratio folio/bare: %.2fx (goal <= 1.10x)\n", frames(folio) / frames(bare));
    printFigure("webview.first_frame", frames(folio), "ms");
    printFigure("webview.first_frame_ratio", frames(folio) / frames(bare), "x");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists: Qt WebEngine needs shared OpenGL contexts,
    // and here it loads only later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--folio")
        return runFolio(args[2]);
    // bench_webview [rounds]
    const int rounds = args.size() > 1 ? args[1].toInt() : DefaultRounds;
    // toInt gives 0 for text that is no number, so "abc", "0" and "-3" all run the default 5
    // rounds, and the medians always have a value.
    return runParent(rounds > 0 ? rounds : DefaultRounds);
}
