// LazyBrowserEngine without Qt WebEngine in the picture: absent or broken modules, and what gets linked.
#include "BrowserBox.h"
#include "BrowserEngine.h"
#include "BrowserEngineLoader.h"
#include "DamagedModules.h"
#include "ModuleDirectory.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        for (const auto& [kind, reason] : DamagedModuleKinds)
            QTest::newRow(qPrintable(kind)) << kind << reason;
    }

    // No crash (a cut module mapped in would raise SIGBUS), no hang on a FIFO: one line on standard error, and
    // the box stays empty.
    void unusableModuleLeavesBoxEmpty()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(placeModule(QStringLiteral(FOLIO_WEBVIEW_MODULE), dir.path(), kind));

        LazyBrowserEngine engine(dir.path());
        QWidget window;
        BrowserBox box(QStringLiteral("box"), &engine, &window);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^animations are off: .*/libfolio_webview\\.so "_qs + reason));
        const BrowserMovie movie{QStringLiteral("swf/a.swf"), "FWS"};
        box.navigate(movie);
        box.navigate(movie); // the failed load is not retried or reported twice
        QVERIFY(!engine.load());
        QVERIFY(box.findChildren<QObject*>().isEmpty());
        QCOMPARE(box.currentName(), movie.name);
        QVERIFY(!webEngineMapped());
    }

    // The built module and a copy of it pass the check that every damaged one above fails.
    void builtModulePassesTheCheck()
    {
        QTemporaryDir dir;
        QVERIFY(placeModule(QStringLiteral(FOLIO_WEBVIEW_MODULE), dir.path(), u"good"_qs));
        QCOMPARE(
            CheckedModule(QFileInfo(QStringLiteral(FOLIO_WEBVIEW_MODULE)).absolutePath(), BrowserModuleName).problem(),
            QString());
        QCOMPARE(CheckedModule(dir.path(), BrowserModuleName).problem(), QString());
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
