/*
 * Checks how the intro and outro windows open, look, time out and end, using a test publication
 * and a test platform that logs calls and messages. A test changes the publication's nodes first,
 * then builds a Fixture that loads it into the platform's state, and only then creates a window.
 * Some tests call setUp() and read timers and geometry directly, while others go through
 * IntroWindow::showModal or OutroWindow::load and compare the log. The order of logged calls and
 * message codes is part of what is checked.
 */
#include "BrowserBox.h"
#include "IntroWindow.h"
#include "OutroWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// The platform is built on the publication's path before the publication is loaded into its state.
// No reference is kept, so the tests make their changes to the publication before they construct
// this.
struct Fixture {
    explicit Fixture(TestPublication& publication) : test(publication.path()) { publication.loadInto(test.state); }
    TestPlatform test;
};

// OutroWindow::load hands no window to these tests, so they look for one among the top-level
// widgets. Hidden windows are found as well, so a result says nothing about visibility; null means
// that no outro exists.
OutroWindow* findOutro()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* outro = qobject_cast<OutroWindow*>(window))
            return outro;
    return nullptr;
}

} // namespace

class TestIntroOutro : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closeTime_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("period");
        // The node holds seconds as text and the timer runs in milliseconds: 2.5 becomes 2500. A
        // period of 0 means the timer must not run at all.
        QTest::newRow("2.5") << u"2.5"_qs << 2500;
        QTest::newRow("5") << u"5"_qs << 5000;
        QTest::newRow("0 never fires") << u"0"_qs << 0;
        QTest::newRow("no number") << u"soon"_qs << 0;
        QTest::newRow("negative") << u"-3"_qs << 0;
    }

    void closeTime()
    {
        QFETCH(QString, seconds);
        QFETCH(int, period);
        TestPublication publication;
        // One text goes to both the intro and the outro, so each row checks that the two read it
        // alike.
        publication.setText(QStringLiteral("片头/片头关闭时间"), seconds);
        publication.setText(QStringLiteral("片尾/片尾关闭时间"), seconds);
        Fixture fixture(publication);
        IntroWindow intro(fixture.test.context, nullptr);
        intro.setUp();
        QCOMPARE(intro.timer()->isActive(), period > 0);
        if (period > 0)
            QCOMPARE(intro.timer()->interval(), period);
        OutroWindow outro(fixture.test.context);
        outro.setUp();
        QCOMPARE(outro.timer()->isActive(), period > 0);
        if (period > 0)
            QCOMPARE(outro.timer()->interval(), period);
        // Unusable times such as "soon" and "-3" count as no time and raise no message.
        QVERIFY(fixture.test.messages.messages.isEmpty());
    }

    void introKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("box");
        QTest::newRow("1 picture") << u"1"_qs << true << false;
        QTest::newRow("2 animation") << u"2"_qs << false << true;
        QTest::newRow("4 empty window") << u"4"_qs << false << false;
    }

    void introKinds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, picture);
        QFETCH(bool, box);
        TestPublication publication;
        publication.setText(QStringLiteral("片头/片头类型"), kind);
        // The picture file exists in each row, so a null background for kinds 2 and 4 comes from
        // the kind and not from a missing file.
        publication.addPicture(QStringLiteral("bmp/片头图片.bmp"), Qt::darkGreen);
        Fixture fixture(publication);
        IntroWindow intro(fixture.test.context, nullptr);
        intro.setUp();
        QCOMPARE(!intro.backgroundPicture().isNull(), picture);
        // The intro is never shown here, so isVisible() would be false in each row. isVisibleTo()
        // tells whether the box would appear along with its window.
        QCOMPARE(intro.browserBox()->isVisibleTo(&intro), box);
        QCOMPARE(intro.browserBox()->currentName(), box ? u"swf/片头动画.swf"_qs : QString());
    }

    void fullScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("full");
        QTest::newRow("1") << u"1"_qs << true;
        QTest::newRow("0") << u"0"_qs << false;
        // Of these texts only "1" fills the screen; other numbers and words act like "0" instead
        // of raising an error.
        QTest::newRow("2") << u"2"_qs << false;
        QTest::newRow("text") << u"yes"_qs << false;
    }

    void fullScreen()
    {
        QFETCH(QString, screen);
        QFETCH(bool, full);
        TestPublication publication;
        publication.setText(QStringLiteral("片头/片头窗口类型"), screen);
        publication.setText(QStringLiteral("片尾/片尾窗口类型"), screen);
        publication.setText(QStringLiteral("片尾/片尾类型"), QStringLiteral("2"));
        Fixture fixture(publication);
        const QRect screenRect(0, 0, 1280, 1024);
        const QRect design(50, 50, 800, 600);

        IntroWindow intro(fixture.test.context, nullptr);
        intro.setUp();
        QCOMPARE(QRect(intro.pos(), intro.size()), full ? screenRect : design);
        // The box's geometry counts from the window's corner, so its design place is (0, 0)
        // although the window stands at (50, 50). In full screen the intro stretches the box along
        // with itself.
        QCOMPARE(intro.browserBox()->geometry(), full ? screenRect : QRect(0, 0, 800, 600));

        // The outro moves only its window; the animation stays at its design size.
        OutroWindow outro(fixture.test.context);
        outro.setUp();
        QCOMPARE(QRect(outro.pos(), outro.size()), full ? screenRect : design);
        QCOMPARE(outro.browserBox()->geometry(), QRect(0, 0, 800, 600));
    }

    void missingIntroNodes()
    {
        TestPublication publication;
        for (const char* node : {"片头类型", "片头关闭时间", "片头窗口类型", "使用片头音乐"})
            publication.remove(u"片头/"_qs + QString::fromUtf8(node));
        Fixture fixture(publication);
        IntroWindow intro(fixture.test.context, nullptr);
        intro.setUp();
        // Four nodes are removed but three messages are expected, in exactly this order.
        QCOMPARE(fixture.test.messages.codes(), (QStringList{u"A002"_qs, u"A003"_qs, u"A004++"_qs}));
        QVERIFY(!intro.timer()->isActive());
        intro.show();
        // Music may start only once the window is activated, some time after show(). An empty
        // music log proves something only after this wait.
        QTRY_VERIFY(intro.firstActivationDone());
        QVERIFY(fixture.test.log.only(u"music"_qs).isEmpty());
        QCOMPARE(fixture.test.messages.messages.size(), 3);
    }

    void introClosesOnClickOrTimer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window click") << u"window"_qs;
        QTest::newRow("browser box click") << u"box"_qs;
        QTest::newRow("timer") << u"timer"_qs;
    }

    void introClosesOnClickOrTimer()
    {
        QFETCH(QString, how);
        TestPublication publication;
        publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("2"));
        // The click rows get 30 seconds, longer than the 20 allowed below, so a click without
        // effect cannot pass because the timer closed the window in its place.
        publication.setText(QStringLiteral("片头/片头关闭时间"), how == u"timer" ? u"0.1"_qs : u"30"_qs);
        Fixture fixture(publication);
        QPointer<IntroWindow> seen;
        // showModal() returns only when the intro has closed, so the click has to come from a
        // timer that fires inside its event loop. 50 ms is also early enough to find the window
        // before the 0.1 second row closes it.
        QTimer::singleShot(50, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* intro = qobject_cast<IntroWindow*>(window))
                    seen = intro;
            if (!seen)
                return;
            if (how == u"window")
                QTest::mouseClick(seen.data(), Qt::LeftButton, {}, QPoint(5, 5));
            else if (how == u"box")
                QTest::mouseClick(seen->browserBox(), Qt::LeftButton, {}, QPoint(5, 5));
        });
        QElapsedTimer clock;
        clock.start();
        IntroWindow::showModal(fixture.test.context, nullptr);
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(seen);
        // Right after showModal() the window must be hidden but still exist; its deletion comes
        // later through the event loop, which is why the next check waits.
        QVERIFY(!seen->isVisible());
        QTRY_VERIFY(!seen);
        const QString music = u"musicPlay -1 mp3/片头音乐.mp3"_qs;
        // The whole music log is compared, so a second start or a second stop fails as well.
        QCOMPARE(fixture.test.log.only(u"music"_qs), (QStringList{music, u"musicStop"_qs}));
    }

    void outroTypes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("0 ends at once") << u"0"_qs << false << QStringList{u"endProcess"_qs};
        // The complete log is compared in order: the program has to start before the process ends.
        QTest::newRow("3 runs the program and ends")
            << u"3"_qs << false << QStringList{u"runProgram exe/片尾执行.exe"_qs, u"endProcess"_qs};
        QTest::newRow("1 picture") << u"1"_qs << true << QStringList{u"musicPlay -1 mp3/片尾音乐.mp3"_qs};
        QTest::newRow("7 empty window") << u"7"_qs << true << QStringList{u"musicPlay -1 mp3/片尾音乐.mp3"_qs};
    }

    void outroTypes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        QFETCH(QStringList, calls);
        TestPublication publication;
        publication.setText(QStringLiteral("片尾/片尾类型"), kind);
        Fixture fixture(publication);
        OutroWindow::load(fixture.test.context);
        OutroWindow* outro = findOutro();
        if (shown) {
            QVERIFY(outro && outro->isVisible());
            QTRY_VERIFY(outro->firstActivationDone());
        } else {
            // A type that ends at once may leave an outro object behind or none; the test accepts
            // both as long as nothing is on view.
            QVERIFY(!outro || !outro->isVisible());
        }
        calls.replaceInStrings(u"{dir}"_qs, publication.path());
        QCOMPARE(fixture.test.log.calls, calls);
        QVERIFY(fixture.test.messages.messages.isEmpty());
    }

    void popupLink_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("addressPresent");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("1") << u"1"_qs << true << QStringList{u"openLink https://example.org/bye"_qs} << QStringList();
        QTest::newRow("0") << u"0"_qs << true << QStringList() << QStringList();
        // With the address node gone, an empty list of codes proves that the address is not looked
        // up when the link is switched off.
        QTest::newRow("0 never reads the address") << u"0"_qs << false << QStringList() << QStringList();
        QTest::newRow("1 without address") << u"1"_qs << false << QStringList() << QStringList{u"A004"_qs};
    }

    void popupLink()
    {
        QFETCH(QString, use);
        QFETCH(bool, addressPresent);
        QFETCH(QStringList, links);
        QFETCH(QStringList, codes);
        TestPublication publication;
        publication.setText(QStringLiteral("片尾/弹出网址使用"), use);
        // Type 0 shows no window and ends within load(), so the log can be compared straight
        // afterwards without waiting.
        publication.setText(QStringLiteral("片尾/片尾类型"), QStringLiteral("0"));
        if (!addressPresent)
            publication.remove(QStringLiteral("片尾/弹出网址"));
        Fixture fixture(publication);
        OutroWindow::load(fixture.test.context);
        QCOMPARE(fixture.test.log.only(u"openLink"_qs), links);
        QCOMPARE(fixture.test.messages.codes(), codes);
        // Type 0 still ends after the link.
        QCOMPARE(fixture.test.log.calls.last(), u"endProcess"_qs);
    }

    void missingOutroNodes()
    {
        TestPublication publication;
        // Removing the parent node takes the whole outro section away, so each value the outro
        // looks for is missing.
        publication.remove(QStringLiteral("片尾"));
        Fixture fixture(publication);
        OutroWindow::load(fixture.test.context);
        QCOMPARE(fixture.test.messages.codes(), (QStringList{u"A004"_qs, u"A002"_qs, u"A003"_qs, u"A004"_qs}));
        // A missing type is not treated like type 0: the window still opens and the process goes
        // on.
        QVERIFY(findOutro()->isVisible());
        QVERIFY(!fixture.test.process.hasEnded());
    }

    void outroEndings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("timer") << u"timer"_qs;
        QTest::newRow("window click") << u"window"_qs;
        QTest::newRow("browser box click") << u"box"_qs;
        QTest::newRow("closed by the window manager") << u"close"_qs;
    }

    void outroEndings()
    {
        QFETCH(QString, how);
        TestPublication publication;
        publication.setText(QStringLiteral("片尾/片尾类型"), QStringLiteral("2"));
        // In the other rows 30 seconds is far beyond the time the QTRY checks wait, so only the
        // action under test can end the process in time.
        publication.setText(QStringLiteral("片尾/片尾关闭时间"), how == u"timer" ? u"0.05"_qs : u"30"_qs);
        Fixture fixture(publication);
        // A plain DesignWindow plays the main menu. The QPointer turns null when the outro's
        // ending deletes it.
        QPointer<DesignWindow> mainMenu = new DesignWindow(QStringLiteral("MainMenuWindow"), nullptr);
        fixture.test.context.mainMenuWindow = mainMenu.data();
        OutroWindow::load(fixture.test.context);
        QPointer<OutroWindow> outro = findOutro();
        QTRY_VERIFY(outro->firstActivationDone());
        // The start of the music is dropped from the log, so that musicStop can be checked as the
        // first call of the ending.
        fixture.test.log.clear();

        // The point (900, 650) lies outside the 800 by 600 browser box, so this click is meant for
        // the window itself.
        if (how == u"window")
            QTest::mouseClick(outro.data(), Qt::LeftButton, {}, QPoint(900, 650));
        else if (how == u"box")
            QTest::mouseClick(outro->browserBox(), Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == u"close")
            outro->close();
        QTRY_VERIFY(fixture.test.process.hasEnded());
        // Closing windows can set off further closing, yet the process may be ended one time only.
        QCOMPARE(fixture.test.log.calls.count(u"endProcess"_qs), 1);
        if (how != u"close")
            QCOMPARE(fixture.test.log.calls.first(), u"musicStop"_qs);
        if (how == u"box") {
            // The box's click closes the windows; the main menu goes with the outro.
            QTRY_VERIFY(!outro);
            QTRY_VERIFY(!mainMenu);
        }
        // Deletes the main menu where the ending left it alive; if it is already gone the pointer
        // is null and delete does nothing.
        delete mainMenu.data();
    }
};

QTEST_MAIN(TestIntroOutro)
#include "test_intro_outro.moc"
