// The real program beside a damaged module: it says on standard error why sound or animations are off, and goes
// on running; it neither crashes (a cut module mapped in raises SIGBUS) nor hangs (a FIFO in the module's place).
#include "DamagedModules.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A copy of the program in a folder of its own, with its modules in the build tree's layout beside it.
bool placeProgram(const QString& folder, const QString& damagedModule, const QString& kind)
{
    if (!QFile::copy(QStringLiteral(FOLIO_PROGRAM), folder + u"/folio"))
        return false;
    for (const QString& module : {QStringLiteral(FOLIO_SOUND_MODULE), QStringLiteral(FOLIO_WEBVIEW_MODULE)}) {
        if (!QFileInfo::exists(module))
            continue; // a build without the web view
        const QString modules = folder + u'/' + QFileInfo(module).dir().dirName();
        if (!QDir().mkpath(modules) || !placeModule(module, modules, module == damagedModule ? kind : u"good"_qs))
            return false;
    }
    return true;
}

} // namespace

class TestDamagedModules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programGoesOn_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("publication");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kind");
        // The sound module loads once the first window is drawn, the web view when the intro's animation shows;
        // the loaders' own tests go through every kind of damage.
        for (const QString& kind : {u"half length"_qs, u"4 KB"_qs, u"FIFO"_qs, u"missing"_qs}) {
            QTest::addRow("sound, %s", qPrintable(kind))
                << QStringLiteral(FOLIO_SOUND_MODULE) << QStringLiteral(FOLIO_SAMPLE) << u"sound is off: "_qs << kind;
        }
        for (const QString& kind : {u"half length"_qs, u"FIFO"_qs, u"missing"_qs}) {
            QTest::addRow("web view, %s", qPrintable(kind))
                << QStringLiteral(FOLIO_WEBVIEW_MODULE) << QStringLiteral(FOLIO_SAMPLE_ANIMATED)
                << u"animations are off: "_qs << kind;
        }
    }

    void programGoesOn()
    {
        QFETCH(QString, module);
        QFETCH(QString, publication);
        QFETCH(QString, line);
        QFETCH(QString, kind);
        if (!QFileInfo::exists(module) || !QFileInfo::exists(publication))
            QSKIP("module or sample publication not built");
        QTemporaryDir folder;
        QVERIFY(placeProgram(folder.path(), module, kind));

        QProcess player;
        player.setProcessChannelMode(QProcess::SeparateChannels);
        player.start(folder.filePath(u"folio"_qs), {publication});
        QVERIFY(player.waitForStarted());
        const auto end = qScopeGuard([&player] {
            player.kill();
            player.waitForFinished();
        });
        QString errors;
        const auto said = [&] {
            errors += QString::fromLocal8Bit(player.readAllStandardError());
            return errors.contains(line) || player.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(said(), 20000);
        // Past the moment a cut module mapped in would have brought it down.
        QTest::qWait(1500);
        errors += QString::fromLocal8Bit(player.readAllStandardError());
        QVERIFY2(player.state() == QProcess::Running,
                 qPrintable(u"ended with %1: %2"_qs.arg(player.exitCode()).arg(errors)));
        const QRegularExpression reason(u"(^|\\n)folio\\.\\w+: "_qs + line + u"\\S+/"_qs +
                                        QFileInfo(module).fileName().replace(u'.', u"\\."_qs));
        QVERIFY2(reason.match(errors).hasMatch(), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestDamagedModules)
#include "test_damaged_modules.moc"
