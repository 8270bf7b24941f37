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

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class TestPublicationPrograms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void introAndOutroPrograms_data()
    {
        QTest::addColumn<bool>("intro");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("gbk"); // the program's name stored in GBK bytes, as copied from an old disc
        QTest::newRow("intro, yes") << true << true << false;
        QTest::newRow("intro, no") << true << false << false;
        QTest::newRow("outro, yes") << false << true << false;
        QTest::newRow("outro, no") << false << false << false;
        QTest::newRow("intro, yes, name in GBK bytes") << true << true << true;
        QTest::newRow("outro, yes, name in GBK bytes") << false << true << true;
    }

    void introAndOutroPrograms()
    {
        QFETCH(bool, intro);
        QFETCH(bool, yes);
        QFETCH(bool, gbk);
        const QString name = intro ? u"片头执行.exe"_qs : u"片尾执行.exe"_qs;
        TestPublication publication;
        publication.setText(intro ? u"片头/片头类型"_qs : u"片尾/片尾类型"_qs, u"3"_qs);
        QVERIFY(QDir().mkpath(publication.file(u"exe"_qs)));
        QStringEncoder encoder("GB18030");
        const QByteArray stored = QFile::encodeName(publication.file(u"exe"_qs)) + '/' +
                                  (gbk ? QByteArray(encoder.encode(name)) : name.toUtf8());
        // By bytes: a GBK name has no QString that would give it back, nor does QTemporaryDir remove it.
        const int program = ::open(stored.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(program >= 0);
        const auto removed = qScopeGuard([&stored] { ::unlink(stored.constData()); });
        QCOMPARE(::write(program, "MZ", 2), ssize_t(2));
        QCOMPARE(::close(program), 0);
        publication.writeStartSml();
        TestPlatform test(publication.path());
        DesktopShellService shell(test.messages, test.platform.publication);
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
        // The desktop gets the file by the bytes of its name.
        QCOMPARE(desktop.opened,
                 yes ? QList<QUrl>{QUrl::fromEncoded("file://" + stored.toPercentEncoding("/"))} : QList<QUrl>());
    }
};

QTEST_MAIN(TestPublicationPrograms)
#include "test_publication_programs.moc"
