// A publication's intro and outro programs through the real shell service: the reader is asked before the
// program goes to the desktop, a no opens nothing, and the outro ends the process only once the reader has
// answered.
#include "DesktopRecorder.h"
#include "MainMenuWindow.h"
#include "OutroWindow.h"
#include "ShellService.h"
#include "StartSequence.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QTest>

class TestPublicationPrograms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void introAndOutroPrograms_data()
    {
        QTest::addColumn<bool>("intro");
        QTest::addColumn<bool>("yes");
        QTest::newRow("intro, yes") << true << true;
        QTest::newRow("intro, no") << true << false;
        QTest::newRow("outro, yes") << false << true;
        QTest::newRow("outro, no") << false << false;
    }

    void introAndOutroPrograms()
    {
        QFETCH(bool, intro);
        QFETCH(bool, yes);
        const QString name = intro ? u"片头执行.exe"_qs : u"片尾执行.exe"_qs;
        TestPublication publication;
        publication.setText(intro ? u"片头/片头类型"_qs : u"片尾/片尾类型"_qs, u"3"_qs);
        publication.writeRaw(u"exe/"_qs + name, "MZ");
        publication.writeStartSml();
        TestPlatform test(publication.path());
        DesktopShellService shell(test.messages);
        test.platform.shell = &shell;
        test.messages.answers = {yes};
        bool endedWhileAsked = true;
        test.messages.whileNextOpen([&test, &endedWhileAsked] { endedWhileAsked = test.process.hasEnded(); });
        DesktopRecorder desktop;

        if (intro) {
            MainMenuWindow* mainMenu = loadStartWindow(test.context);
            QVERIFY(mainMenu);
            QTRY_VERIFY(mainMenu->firstActivationDone());
        } else {
            QVERIFY(publication.loadInto(test.state));
            OutroWindow::load(test.context);
            QCOMPARE(test.log.calls.last(), u"endProcess"_qs);
        }
        QCOMPARE(test.log.only(u"question"_qs),
                 QStringList{u"question "_qs + DesktopShellService::programQuestion(name)});
        QVERIFY(!endedWhileAsked);
        QCOMPARE(desktop.opened,
                 yes ? QList<QUrl>{QUrl::fromLocalFile(publication.file(u"exe/"_qs + name))} : QList<QUrl>());
    }
};

QTEST_MAIN(TestPublicationPrograms)
#include "test_publication_programs.moc"
