// Messages run the event loop like the real modal box: the screen's own timers, progress reports and
// clicks happen while one is open, and the window that asked may be gone when it returns.

#include "ContentWindow.h"
#include "IntroWindow.h"
#include "MainMenuWindow.h"
#include "MusicPlayer.h"
#include "OutroWindow.h"
#include "PictureButton.h"
#include "Sliders.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

namespace {

// Error reports by their code, the volume message by "volume".
QStringList shortMessages(const RecordingMessages& messages)
{
    // Reduces each message to what the table can list. The marker 出错代码： is five characters long,
    // so the text from at + 5 on is the bare code, such as "A019". A message without the marker is
    // kept whole, so an unexpected one shows up in the comparison instead of being dropped.
    QStringList shown;
    for (const RecordedMessage& message : messages.messages) {
        const qsizetype at = message.text.indexOf(u"出错代码：");
        shown.append(message.text == MusicPlayer::VolumeFailedMessage ? u"volume"_qs
                     : at >= 0                                        ? message.text.mid(at + 5)
                                                                      : message.text);
    }
    return shown;
}

// "section/node" removes the node, "section/node@attribute" only the attribute.
void removeFrom(TestPublication& publication, const QString& what)
{
    // The split is at the first @: "子目录/子目录1@左" removes the attribute 左 from the node 子目录/子目录1 and
    // leaves the node itself in place.
    const qsizetype at = what.indexOf(u'@');
    if (at < 0)
        publication.remove(what);
    else
        publication.removeAttribute(what.left(at), what.mid(at + 1));
}

// Searches by object name through all descendants and gives null when nothing matches, so the name
// must be one the window has created.
PictureButton* control(QWidget* window, const QString& name)
{
    return window->findChild<PictureButton*>(name);
}

} // namespace

class TestReentrancy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row reads as a story: open the screen with the nodes in "removed" missing, let "during"
    // happen while the first message is open, then expect exactly the messages in "shown", in
    // order, and the situation in "after". The strings are matched by hand in the test below, so a
    // new word here needs a branch there.
    void eventsDuringAMessage_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("during");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("after");

        // The intro's close timer starts in its set-up and fires while "A004++" is open.
        QTest::newRow("intro: close timer during A004++")
            << u"start"_qs << QStringList{u"片头/片头窗口类型"_qs} << u"timer"_qs
            << QStringList{u"A004+"_qs, u"A004++"_qs} << u"main menu"_qs;
        // With 主目录/使用主目录 missing as well, X003 follows the two intro messages and the start ends
        // at the sub-menu instead of the main menu.
        QTest::newRow("intro: close timer during A004++, then X003")
            << u"start"_qs << QStringList{u"片头/片头窗口类型"_qs, u"主目录/使用主目录"_qs} << u"timer"_qs
            << QStringList{u"A004+"_qs, u"A004++"_qs, u"X003"_qs} << u"sub-menu"_qs;
        QTest::newRow("outro: close timer during A004") << u"outro"_qs << QStringList{u"片尾/片尾窗口类型"_qs}
                                                        << u"timer"_qs << QStringList{u"A004"_qs} << u"ended"_qs;
        // Two entries lack their 左, but one message is expected: the close arrives during the
        // first, and the set-up must not go on to report the second.
        QTest::newRow("sub-menu: window-manager close during A019")
            << u"sub-menu"_qs << QStringList{u"子目录/子目录1@左"_qs, u"子目录/子目录2@左"_qs} << u"close"_qs
            << QStringList{u"A019"_qs} << u"outro"_qs;
        QTest::newRow("page: window-manager close during E065")
            << u"page"_qs << QStringList{u"内容页/停止按钮@高"_qs, u"内容页/文本框@左"_qs} << u"close"_qs
            << QStringList{u"E065"_qs} << u"outro"_qs;
        // The missing height of the stop button would bring E065 next. Leaving the page during
        // E041 has to keep that second message away.
        QTest::newRow("page: return clicked during E041")
            << u"page"_qs << QStringList{u"内容页/栏目数量"_qs, u"内容页/停止按钮@高"_qs} << u"return"_qs
            << QStringList{u"E041"_qs} << u"sub-menu"_qs;
        QTest::newRow("page: music ends during the volume message of a jump")
            << u"jump"_qs << QStringList() << u"report 100"_qs << QStringList{u"volume"_qs} << u"restarted"_qs;
        // The knob's place comes from the report: the track begins at 53 and is 300 wide, so 50
        // percent gives 53 + 150 = 203.
        QTest::newRow("page: progress report during the mute message")
            << u"mute"_qs << QStringList() << u"report 50"_qs << QStringList{u"volume"_qs} << u"knob 203"_qs;
        QTest::newRow("page: progress report during the message of a drag step")
            << u"drag"_qs << QStringList() << u"report 50"_qs << QStringList{u"volume"_qs} << u"knob 203"_qs;
        QTest::newRow("page: column click during the mute message")
            << u"mute"_qs << QStringList() << u"column 2"_qs << QStringList{u"volume"_qs} << u"column 2"_qs;
        QTest::newRow("page: return clicked during the volume message of a jump")
            << u"jump"_qs << QStringList() << u"return"_qs << QStringList{u"volume"_qs} << u"sub-menu"_qs;
        QTest::newRow("page: exit clicked during the message of a drag step")
            << u"drag"_qs << QStringList() << u"exit"_qs << QStringList{u"volume"_qs} << u"outro"_qs;
    }

    // Set-up messages come from opening the screen; the jump, mute and drag rows first open a
    // complete page and cause their message afterwards. Both kinds share the one armed event.
    void eventsDuringAMessage()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, removed);
        QFETCH(QString, during);
        QFETCH(QStringList, shown);
        QFETCH(QString, after);

        TestPublication publication;
        // The intro's closing time is short enough to run out while a message stays open. The
        // outro gets it only in the timer rows; otherwise it keeps 30, so that an outro reached
        // from another screen is still visible when it is checked.
        publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("1"));
        publication.setText(QStringLiteral("片头/片头关闭时间"), QStringLiteral("0.05"));
        publication.setText(QStringLiteral("片尾/片尾关闭时间"), during == u"timer" ? u"0.05"_qs : u"30"_qs);
        for (const QString& what : removed)
            removeFrom(publication, what);
        publication.writeStartSml();
        TestPlatform test(publication.path());
        test.state.document.load(publication.file(QStringLiteral("start.sml")));
        test.state.currentMainNo = QStringLiteral("01");
        test.state.currentSubNo = QStringLiteral("01");
        // The start works out this value itself; a screen opened directly has to be given it.
        if (screen != u"start")
            test.state.useMainMenu = QStringLiteral("1");

        // The first message stays open long enough for the screen's timer; the event comes right after it opens.
        test.messages.stayOpen(300);
        // Weak, because the event may destroy the window. It is filled when load returns, and the
        // event reads it later, during the messages of the first activation. The start and outro
        // rows leave it null, which is fine as "timer" matches no branch and the screen's own
        // timer does the work.
        QPointer<DesignWindow> asking;
        test.messages.whileNextOpen([&] {
            if (during == u"close") {
                asking->close();
            } else if (during == u"return" || during == u"exit") {
                QTest::mouseClick(control(asking, during == u"return" ? u"内容页返回按钮"_qs : u"内容页退出按钮"_qs),
                                  Qt::LeftButton);
            } else if (during.startsWith(u"report")) {
                // "report " is seven characters, so "report 100" yields 100.
                test.media.report(during.mid(7).toInt());
            } else if (during.startsWith(u"column")) {
                QTest::mouseClick(control(asking, u"栏目2"_qs), Qt::LeftButton);
            }
        });

        QElapsedTimer clock;
        clock.start();
        MainMenuWindow* mainMenu = nullptr;
        if (screen == u"start") {
            mainMenu = loadStartWindow(test.context);
            QVERIFY(mainMenu);
        } else if (screen == u"outro") {
            OutroWindow::load(test.context);
        } else {
            DesignWindow* owner = test.standInMainMenu();
            if (screen == u"sub-menu") {
                asking = SubMenuWindow::load(test.context, owner);
            } else {
                asking = ContentWindow::load(test.context, owner);
            }
            // The set-up goes on after load has returned, so wait for its end, or for the window
            // to be gone if the event took it away.
            QTRY_VERIFY(!asking || asking->firstActivationDone());
        }

        // A plain pointer, null for screens other than the page. After the event it may be used
        // only in rows where the page stays; asking is what tells whether the window still exists.
        auto* page = qobject_cast<ContentWindow*>(asking.data());
        if (screen == u"jump" || screen == u"mute" || screen == u"drag") {
            // The page is complete; the message comes from the sound server that cannot be reached.
            QVERIFY(page);
            // No message so far also means that the armed event has not been used up and will meet
            // the volume message.
            QCOMPARE(test.messages.messages.size(), 0);
            test.messages.stayOpen(300);
            // From here on opening the volume fails, which is what brings the message. The log is
            // cleared so that an mp3Play found later can only be a restart.
            test.volume.openResult = 0;
            test.log.clear();
            if (screen == u"jump") {
                QTest::mouseClick(control(page, u"音量底图"_qs), Qt::LeftButton, {}, QPoint(40, 5));
            } else if (screen == u"mute") {
                QTest::mouseClick(control(page, u"静音按钮"_qs), Qt::LeftButton);
            } else {
                PictureButton* knob = control(page, u"音量调节"_qs);
                // The press takes hold of the knob and the move two pixels to the left is the drag
                // step that asks for the volume.
                QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(3, 5));
                QTest::mouseMove(knob, QPoint(1, 5));
            }
        }
        // Checked once the calls above have returned: no message may still be waiting inside a
        // nested event loop.
        QCOMPARE(test.messages.open, 0);
        QVERIFY2(clock.elapsed() < 10000, "no hang");
        QCOMPARE(shortMessages(test.messages), shown);

        if (after == u"main menu" || after == u"sub-menu") {
            // The start, or the page, went on; no intro or page is left behind.
            QTRY_VERIFY(!liveWindow<IntroWindow>());
            QTRY_VERIFY(!asking);
            // The cast gives both branches of the conditional a common type, since the two window
            // classes are different pointer types.
            auto* next = after == u"main menu" ? static_cast<QWidget*>(mainMenu) : liveWindow<SubMenuWindow>();
            QVERIFY(next && next->isVisible());
            QVERIFY(!test.process.hasEnded());
        } else if (after == u"ended") {
            QTRY_VERIFY(test.process.hasEnded());
            // The timer fired during the message and the outro also went on after it, yet the
            // process may be ended just once.
            QCOMPARE(test.log.calls.count(u"endProcess"_qs), 1);
            QVERIFY(!liveWindow<OutroWindow>() || !liveWindow<OutroWindow>()->isVisible());
        } else if (after == u"outro") {
            QTRY_VERIFY(!asking);
            QVERIFY(liveWindow<OutroWindow>() && liveWindow<OutroWindow>()->isVisible());
        } else {
            QVERIFY(page && page->isVisible());
            if (after == u"restarted")
                QCOMPARE(test.log.only(u"mp3Play"_qs), QStringList{u"mp3Play mp3/01-01-1.mp3 0"_qs});
            else if (after == u"knob 203")
                QCOMPARE(control(page, u"播放进度调节"_qs)->x(), 203);
            else if (after == u"column 2")
                QCOMPARE(test.state.currentColumnNo, u"2"_qs);
        }
        // A page that was left before its set-up ended never starts its music.
        if (screen == u"page")
            QVERIFY(test.log.only(u"mp3Play"_qs).isEmpty());
        if (screen == u"start")
            QCOMPARE(test.log.only(u"music"_qs), QStringList{u"musicStop"_qs});
    }
};

// The test class has its Q_OBJECT in this .cpp, so the generated moc code has to be included after
// it.
QTEST_MAIN(TestReentrancy)
#include "test_reentrancy.moc"
