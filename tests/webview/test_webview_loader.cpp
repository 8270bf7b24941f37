// LazyBrowserEngine without Qt WebEngine in the picture: absent or broken modules, and what gets linked.
#include "BrowserBox.h"
#include "BrowserEngineLoader.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

QString ldd(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("ldd"), {file});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

class TestWebViewLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unusableModuleLeavesBoxEmpty_data()
    {
        QTest::addColumn<QByteArray>("moduleBytes");
        QTest::newRow("no module") << QByteArray();
        QTest::newRow("corrupt module") << QByteArray("\x7f"
                                                      "ELF this is not a shared object");
        QTest::newRow("empty module file") << QByteArray("");
    }

    void unusableModuleLeavesBoxEmpty()
    {
        QFETCH(QByteArray, moduleBytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (!moduleBytes.isNull()) {
            QFile module(dir.filePath(QStringLiteral("lib%1.so").arg(QLatin1String(BrowserModuleName))));
            QVERIFY(module.open(QIODevice::WriteOnly));
            module.write(moduleBytes);
        }
        QFile movie(dir.filePath(QStringLiteral("a.swf")));
        QVERIFY(movie.open(QIODevice::WriteOnly));

        LazyBrowserEngine engine(dir.path());
        QWidget window;
        BrowserBox box(QStringLiteral("box"), &engine, &window);
        box.navigate(movie.fileName());
        box.navigate(movie.fileName()); // the failed load is not retried or reported twice
        QVERIFY(!engine.load());
        QVERIFY(box.findChildren<QObject*>().isEmpty());
        QCOMPARE(box.currentPath(), movie.fileName());
        QVERIFY(!webEngineMapped());
    }

    // Qt WebEngine would crash on the first page under a display with OpenGL.
    void refusesWithoutSharedOpenGLContexts()
    {
        const QString module = QStringLiteral(FOLIO_WEBVIEW_MODULE);
        if (!QFileInfo::exists(module))
            QSKIP("web view module not built");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        LazyBrowserEngine engine(QFileInfo(module).absolutePath());
        const bool loaded = engine.load();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
        QVERIFY(!loaded);
        QVERIFY(!webEngineMapped());
    }

    void defaultFolderIsBesideTheProgram()
    {
        QCOMPARE(LazyBrowserEngine().moduleDirectory(), QCoreApplication::applicationDirPath() + u"/webview");
    }

    // Chromium costs tens of megabytes merely linked: only the module may pull it in.
    void programsDoNotLinkWebEngine()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ldd")).isEmpty())
            QSKIP("no ldd");
        const QString module = QStringLiteral(FOLIO_WEBVIEW_MODULE);
        if (QFileInfo::exists(module)) // shows that the check below can see the library at all
            QVERIFY(ldd(module).contains(u"libQt6WebEngineWidgets"));

        QStringList programs{QCoreApplication::applicationFilePath()}; // links folio_platform, loader included
        const QString folio = QCoreApplication::applicationDirPath() + QStringLiteral("/folio");
        if (QFileInfo::exists(folio))
            programs << folio;
        for (const QString& program : programs) {
            const QString libraries = ldd(program);
            QVERIFY2(!libraries.isEmpty(), qPrintable(program));
            QVERIFY2(!libraries.contains(u"WebEngine"), qPrintable(program + u'\n' + libraries));
        }
        QVERIFY(!webEngineMapped());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebViewLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_webview_loader.moc"
