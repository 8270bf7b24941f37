// The web view module in a real Qt WebEngine (offscreen): Ruffle plays a generated movie in a box.
#include "BrowserBox.h"
#include "BrowserEngineLoader.h"
#include "FolderPublication.h"
#include "ImageReader.h"
#include "MovieResource.h"
#include "Platform.h"
#include "SwfWriter.h"

#include <QApplication>
#include <QDirIterator>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList g_console;
QtMessageHandler g_previousHandler = nullptr;

void captureConsole(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "folio.webview.console") == 0)
        g_console.append(message);
    else
        g_previousHandler(type, context, message);
}

bool consoleHas(const QString& start)
{
    return std::any_of(g_console.cbegin(), g_console.cend(),
                       [&](const QString& line) { return line.startsWith(start); });
}

// The page's console so far, for failure messages.
QByteArray consoleText()
{
    return (u"console:\n"_qs + g_console.join(u'\n')).toUtf8();
}

struct Blob {
    int count = 0;
    QPointF centre;
};

// Pixels within a small distance of rgb: antialiasing and scaling soften the edges.
Blob findColour(const QImage& image, QRgb rgb)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    Blob blob;
    qint64 sumX = 0, sumY = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qAbs(qRed(line[x]) - qRed(rgb)) < 40 && qAbs(qGreen(line[x]) - qGreen(rgb)) < 40 &&
                qAbs(qBlue(line[x]) - qBlue(rgb)) < 40) {
                ++blob.count;
                sumX += x;
                sumY += y;
            }
        }
    }
    if (blob.count > 0)
        blob.centre = QPointF(double(sumX) / blob.count, double(sumY) / blob.count);
    return blob;
}

QByteArray gbk(const QString& text)
{
    return QStringEncoder("GB18030").encode(text);
}

bool sameColour(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}

constexpr QRgb Fill = 0xff0000;
constexpr QRgb Stage = 0x102040;
constexpr int Timeout = 30000; // a cold Chromium start with a debug build on a busy machine

// A window whose layout sizes the box, as a screen would.
struct BoxWindow {
    explicit BoxWindow(BrowserEngine* engine, QSize size = {400, 300})
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        box = new BrowserBox(QStringLiteral("box"), engine, &window);
        layout->addWidget(box);
        window.resize(size);
        window.show();
    }
    QImage picture() { return window.grab().toImage(); }
    QWidget* view() const { return box->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly); }

    QWidget window;
    BrowserBox* box;
};

} // namespace

class TestWebView : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    QTemporaryDir m_home;
    std::unique_ptr<LazyBrowserEngine> m_engine;

    static QByteArray movieBytes(QSize stage)
    {
        SwfAnimation movie;
        movie.stage = stage;
        movie.shape = QSize(stage.width() / 5, stage.height() / 4);
        movie.fillRgb = Fill;
        movie.backgroundRgb = Stage;
        return writeSwf(movie);
    }

    static BrowserMovie makeMovie(const QString& name, QSize stage) { return {name, movieBytes(stage)}; }

    // Writes below a byte path, folders and all: names in GBK are no QString.
    static bool writeNative(const QByteArray& path, const QByteArray& bytes)
    {
        for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
            ::mkdir(path.left(slash).constData(), 0755);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
        if (fd >= 0)
            ::close(fd);
        return written;
    }

    void waitForShape(BoxWindow& w) { QTRY_VERIFY_WITH_TIMEOUT(findColour(w.picture(), Fill).count > 1000, Timeout); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid() && m_home.isValid());
        // Whatever Chromium or the profile would store lands below HOME; the last test looks there.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            qputenv(name, m_home.path().toLocal8Bit() + '/' + name);
        // No sound server for the browser here: libpulse would make its client cookie below HOME, which is
        // the sound library's doing, not the browser box's.
        qputenv("PULSE_SERVER", "unix:" + m_home.path().toLocal8Bit() + "/no-sound-server");
        QLoggingCategory::setFilterRules(QStringLiteral("folio.webview.console.info=true"));
        g_previousHandler = qInstallMessageHandler(captureConsole);
        m_engine = std::make_unique<LazyBrowserEngine>();
        if (!QFileInfo::exists(m_engine->moduleDirectory() + QStringLiteral("/ruffle/ruffle.js")))
            QSKIP("Ruffle is not installed beside the module (npm missing at build time)");
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void init() { g_console.clear(); }

    void playsMovieScaledToTheBox()
    {
        BoxWindow w(m_engine.get());
        w.box->navigate(makeMovie(QStringLiteral("movie.swf"), {320, 240}));
        QVERIFY(m_engine->load());
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:swf-loaded 320x240")), consoleText(), Timeout);
        waitForShape(w);

        // The 4:3 stage fills the 4:3 box: its colour reaches the far corner.
        QImage first = w.picture();
        QVERIFY(sameColour(first.pixel(395, 295), Stage));
        // It moves: a later picture has the whole shape somewhere else.
        const Blob before = findColour(first, Fill);
        auto moved = [&] {
            const Blob now = findColour(w.picture(), Fill);
            return now.count > 1000 && qAbs(now.centre.x() - before.centre.x()) > 5;
        };
        QTRY_VERIFY_WITH_TIMEOUT(moved(), 5000);

        // The view follows the box when the window grows.
        w.window.resize(640, 480);
        QTRY_VERIFY_WITH_TIMEOUT(sameColour(w.picture().pixel(635, 475), Stage), Timeout);
        QCOMPARE(w.view()->size(), w.box->size());
    }

    void plainFileLoadsAsItIs()
    {
        const BrowserMovie page{QStringLiteral("page.html"),
                                "<html><body style='margin:0;background:#00ff00'>"
                                "<script>console.log('folio:page-loaded')</script></body></html>"};
        BoxWindow w(m_engine.get());
        w.box->navigate(page);
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:page-loaded")), consoleText(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(sameColour(w.picture().pixel(200, 150), 0x00ff00), Timeout);
    }

    void leftClickReachesTheBox()
    {
        BoxWindow w(m_engine.get());
        w.box->navigate(makeMovie(QStringLiteral("click.swf"), {320, 240}));
        waitForShape(w);
        QWidget* view = w.view();
        QVERIFY(view);
        QTRY_VERIFY(view->focusProxy());
        QWidget* surface = view->focusProxy();

        QSignalSpy pressed(w.box, &BrowserBox::leftPressed);
        QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(200, 150));
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(200, 150));
        QTRY_COMPARE(pressed.count(), 1);
        QTest::qWait(200);
        QCOMPARE(pressed.count(), 1); // once, not again through the widgets underneath
    }

    // A movie that cannot be shown leaves an empty box or Ruffle's own error panel, and the program runs on.
    void badMovies()
    {
        BoxWindow w(m_engine.get());
        w.box->navigate({QStringLiteral("missing.swf"), {}});
        QVERIFY2(!w.view(), "a view was made for a missing file");

        w.box->navigate({QStringLiteral("broken.swf"), "<html>this is no movie</html>"});
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:swf-failed")), consoleText(), Timeout);

        // A movie cut off after its first tags: Ruffle plays what there is, or gives up.
        g_console.clear();
        SwfAnimation movie;
        w.box->navigate({QStringLiteral("truncated.swf"), writeSwf(movie).left(60)});
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:swf-")), consoleText(), Timeout);

        // A missing file after a shown one hides the view rather than leaving the old picture.
        w.box->navigate({QStringLiteral("missing.swf"), {}});
        QVERIFY(w.view() && !w.view()->isVisible());
    }

    void unusualFileNames()
    {
        // Chinese, a space, '#', '%', quotes and a backslash must survive the trip into player.html's script.
        BoxWindow w(m_engine.get());
        w.box->navigate(makeMovie(QStringLiteral("片头 动画#1%20\"'\\</script>.SWF"), {200, 150}));
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:swf-loaded 200x150")), consoleText(), Timeout);
    }

    // The screen reads the movie through the publication; the browser gets its bytes, whatever the name on disk.
    // A movie that is missing or too large to read shows nothing.
    void playsMovieReadFromFolder_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("size"); // -1: as written
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("shown");
        const QByteArray intro = u"swf/片头动画.swf"_qs.toUtf8();
        const QString asked = u"\\swf\\片头动画.swf"_qs;
        QTest::newRow("GBK name") << "swf/" + gbk(u"片头动画.swf"_qs) << qint64(-1) << asked << true;
        QTest::newRow("UTF-8 name") << intro << qint64(-1) << asked << true;
        QTest::newRow("ASCII name in other case")
            << QByteArray("SWF/INTRO.SWF") << qint64(-1) << u"\\swf\\intro.swf"_qs << true;
        QTest::newRow("missing") << QByteArray("swf/other.swf") << qint64(-1) << asked << false;
        QTest::newRow("too large") << intro << MaxMovieBytes + 1 << asked << false;
    }

    void playsMovieReadFromFolder()
    {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, size);
        QFETCH(QString, asked);
        QFETCH(bool, shown);
        QTemporaryDir folder(m_files.filePath(u"publication-XXXXXX"_qs));
        const QByteArray top = QFile::encodeName(folder.path());
        const QByteArray file = top + '/' + stored;
        const auto removeFile = qScopeGuard([&] { ::unlink(file.constData()); }); // a GBK name is no QString
        QVERIFY(writeNative(file, movieBytes({240, 180})));
        if (size >= 0)
            QCOMPARE(::truncate(file.constData(), size), 0);
        const auto publication = FolderPublication::open(top);
        QVERIFY(publication);
        Platform platform;
        platform.publication = publication.get();

        BoxWindow w(m_engine.get());
        w.box->navigate(readMovie(platform, asked));
        QCOMPARE(w.box->currentName(), PublicationPath::fromResourceName(asked).text());
        if (!shown) {
            QVERIFY2(!w.view(), "a view was made for a movie that cannot be read");
            return;
        }
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:swf-loaded 240x180")), consoleText(), Timeout);
    }

    // A disc image is never unpacked: the movie's bytes go from the image to the browser.
    void playsMovieReadFromDiscImage()
    {
        if (QStandardPaths::findExecutable(u"genisoimage"_qs).isEmpty())
            QSKIP("genisoimage is not installed");
        QTemporaryDir dir(m_files.filePath(u"image-XXXXXX"_qs));
        const QString source = dir.filePath(u"disc"_qs);
        const QByteArray movie = movieBytes({280, 210});
        QVERIFY(writeNative(QFile::encodeName(source + u"/swf/片头动画.swf"_qs), movie));
        const QString iso = dir.filePath(u"disc.iso"_qs);
        QProcess maker;
        maker.start(u"genisoimage"_qs,
                    {u"-quiet"_qs, u"-input-charset"_qs, u"utf-8"_qs, u"-J"_qs, u"-R"_qs, u"-o"_qs, iso, source});
        QVERIFY2(maker.waitForFinished(60000) && maker.exitCode() == 0, maker.readAllStandardError().constData());
        QVERIFY(QDir(source).removeRecursively());

        const OpenedImage image = ImageReader::open(QFile::encodeName(iso));
        QVERIFY2(image.reader, qPrintable(image.detail));
        const QByteArray bytes = image.reader->read(u"swf/片头动画.swf"_qs.toUtf8(), MaxMovieBytes);
        QCOMPARE(bytes, movie);

        BoxWindow w(m_engine.get());
        w.box->navigate({u"swf/片头动画.swf"_qs, bytes});
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:swf-loaded 280x210")), consoleText(), Timeout);
    }

    // What a page in the box can reach: the module's folder, nothing else on disk or outside. Movies come as bytes,
    // so not even the folder they were read from is open to them.
    void pageReachesOnlyTheModuleFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readable");
        QTest::newRow("a file beside the movie") << u"{swf}/data.txt"_qs << false;
        QTest::newRow("the player's own assets") << u"{module}/player.html"_qs << true;
        QTest::newRow("the publication outside swf") << u"{pub}/secret.txt"_qs << false;
        QTest::newRow("up and out with ..") << u"{swf}/../secret.txt"_qs << false;
        QTest::newRow("a link in swf leading out") << u"{swf}/link.txt"_qs << false;
        QTest::newRow("a system file") << u"/etc/hostname"_qs << false;
        QTest::newRow("a web address") << u"http://127.0.0.1:{port}/leak"_qs << false;
        QTest::newRow("a new window") << u"window:{pub}/secret.txt"_qs << false;
    }

    void pageReachesOnlyTheModuleFolder()
    {
        QFETCH(QString, target);
        QFETCH(bool, readable);
        QTemporaryDir publication;
        QVERIFY(QDir(publication.path()).mkdir(u"swf"_qs));
        const QString swf = publication.filePath(u"swf"_qs);
        auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(swf + u"/data.txt"_qs, "movie data");
        write(publication.filePath(u"secret.txt"_qs), "the reader's secret");
        QVERIFY(QFile::link(publication.filePath(u"secret.txt"_qs), swf + u"/link.txt"_qs));
        QTcpServer outside;
        QVERIFY(outside.listen(QHostAddress::LocalHost));

        target.replace(u"{swf}"_qs, swf)
            .replace(u"{pub}"_qs, publication.path())
            .replace(u"{module}"_qs, m_engine->moduleDirectory())
            .replace(u"{port}"_qs, QString::number(outside.serverPort()));
        QString probe;
        if (target.startsWith(u"window:")) {
            probe = u"var w = window.open('file://%1');"
                    "console.log('folio:probe ' + (w ? 'read' : 'blocked'));"_qs.arg(target.mid(7));
        } else {
            const QString url = target.startsWith(u"http") ? target : u"file://"_qs + target;
            probe =
                u"var x = new XMLHttpRequest();"
                "x.onload = function () { console.log('folio:probe ' + (x.responseText ? 'read' : 'blocked')); };"
                "x.onerror = function () { console.log('folio:probe blocked'); };"
                "try { x.open('GET', '%1'); x.send(); } catch (e) { console.log('folio:probe blocked'); }"_qs.arg(url);
        }

        BoxWindow w(m_engine.get());
        w.box->navigate(
            {u"swf/probe.html"_qs, (u"<html><body><script>"_qs + probe + u"</script></body></html>"_qs).toUtf8()});
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(QStringLiteral("folio:probe")), consoleText(), Timeout);
        QVERIFY2(consoleHas(readable ? u"folio:probe read"_qs : u"folio:probe blocked"_qs), consoleText());
        QTest::qWait(200);
        QVERIFY2(!outside.hasPendingConnections(), "a request went out");
    }

    // Off the record: a session leaves no profile, cache or cookie files behind.
    void writesNothingToDisk()
    {
        QStringList files;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        QVERIFY2(files.isEmpty(), qPrintable(files.join(u'\n')));
    }
};

// As in folio's main: Qt WebEngine loaded after the application exists needs this set first.
int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_webview.moc"
