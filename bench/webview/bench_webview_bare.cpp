// The floor for bench_webview: the same wrapper page in a plain QWebEngineView, linked from the start.
#include "BenchProbe.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_webview_bare <player.html> <movie.swf>\n");
        return 2;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(800, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const bench::Memory before = bench::treeMemory();

    QElapsedTimer timer;
    timer.start();
    QWebEngineProfile profile;
    // The settings the module uses, so both show the page the same way.
    profile.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    profile.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    profile.settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    auto* view = new QWebEngineView(&window);
    view->setPage(new QWebEnginePage(&profile, view));
    layout->addWidget(view);
    // As the module does: the movie read whole, handed to the page once it has loaded.
    QFile movie(QString::fromLocal8Bit(argv[2]));
    if (!movie.open(QIODevice::ReadOnly))
        return 1;
    const QString call =
        u"folioPlay(\""_qs + QString::fromLatin1(movie.readAll().toBase64()) + u"\", \"movie.swf\");"_qs;
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view, call] { view->page()->runJavaScript(call); });
    view->setUrl(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()));
    const qint64 navigateCall = timer.elapsed();

    const qint64 firstFrame = bench::waitForShape(window, timer);
    const bench::Memory peak = bench::peakWhileRunning(3000);
    bench::report(navigateCall, firstFrame, before, peak);
    delete view;
    return firstFrame < 0 ? 1 : 0;
}
