/*
 * Checks that the main menu, sub-menu, content page, intro and outro can be worked by keyboard,
 * largely by comparing keys with the mouse clicks they stand for. A test first marks the reader as
 * a keyboard or mouse user, because this decides where the focus lands when a screen opens, then
 * opens the screen, sends keys and compares the platform log, the windows on view or the focus.
 * pressKeys sends keys to widgets directly, while platformKey and holdKey go through the focused
 * window with chosen times, as held keys need. The Screen class opens any of the five kinds and
 * reduces what happened to a list of texts that two runs can be compared by.
 */
#include "ContentPageFixture.h"
#include "IntroWindow.h"
#include "KeyboardUse.h"
#include "MainMenuWindow.h"
#include "MusicPlayer.h"
#include "OutroWindow.h"
#include "PageFiles.h"
#include "PageTextBox.h"
#include "PictureButton.h"
#include "StartSequence.h"
#include "SubMenuFixture.h"
#include "SubMenuWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// Any key press through the application tells that the reader works with the keyboard, any mouse press
// that it works with the mouse.
void useTheKeyboard()
{
    // watch() comes before the press, so that the press is already noticed. Shift is used because
    // it triggers no control by itself, and the widget is never shown, so nothing but the kind of
    // reader changes.
    KeyboardUse::watch();
    QWidget anywhere;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&anywhere, &press);
}

void useTheMouse()
{
    // The counterpart of useTheKeyboard(). Tests call it before they open a screen: a page opened
    // by mouse focuses its text box, one opened by keyboard its first column.
    KeyboardUse::watch();
    QWidget anywhere;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&anywhere, &press);
}

// Lets every shown screen run its first activation and what it started.
void settle()
{
    // qWaitFor() gives up after its own time limit and the result is dropped, so a screen that
    // never gets activated is not reported here. The caller's own checks have to notice it.
    [[maybe_unused]] const bool settled = QTest::qWaitFor([] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* screen = qobject_cast<DesignWindow*>(window);
            if (screen && screen->isVisible() && !screen->firstActivationDone())
                return false;
        }
        return true;
    });
    // Runs the event loop a little longer, so that short timers and deferred deletions started by
    // the activation come through before the caller looks.
    QTest::qWait(20);
}

// The screens on view, by name.
QStringList shownScreens()
{
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* screen = qobject_cast<DesignWindow*>(window);
        // A window on its way out can still be listed for a moment; counting it would make the
        // result depend on when its deletion runs.
        if (screen && screen->isVisible() && !screen->isBeingDestroyed())
            shown.append(screen->objectName());
    }
    // topLevelWidgets() promises no order, so the names are sorted to make two lists comparable.
    shown.sort();
    return shown;
}

// Presses keys one after the other, each where the window sends it: to its focused control, or to itself.
void pressKeys(QWidget* window, const QStringList& keys)
{
    for (const QString& text : keys) {
        // Each text names one key combination in QKeySequence's own spelling, such as "Ctrl+Q" or
        // "Media Play"; [0] takes that one.
        const QKeyCombination key = QKeySequence::fromString(text)[0];
        // Looked up anew for each key, because the key before may have moved the focus: "Tab",
        // "Space" has to press the second control, not the first. The window itself must stay
        // alive until the last key is sent.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        const QList<Qt::Key> mediaKeys{Qt::Key_MediaPlay, Qt::Key_MediaPause, Qt::Key_MediaTogglePlayPause};
        if (!mediaKeys.contains(key.key())) {
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
            continue;
        }
        // Keys without a character, which QTest does not type.
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(target, &release);
    }
}

// A key event as the platform delivers it: to the window that has the keyboard focus, with its time.
void platformKey(QEvent::Type type, Qt::Key key, ulong time, bool markedRepeat = false)
{
    // The event goes to the QWindow and not to a widget, so Qt itself routes it as it would a real
    // key. A test should wait until the expected window has the focus before calling this.
    QWindow* focused = QGuiApplication::focusWindow();
    // A failing QVERIFY2 returns from this helper only, not from the test. Callers that go on
    // afterwards have to ask QTest::currentTestFailed().
    QVERIFY2(focused, "no window has the keyboard focus");
    QKeyEvent event(type, key, Qt::NoModifier, QString(), markedRepeat);
    // The time is set by hand, so a test decides how far apart two events appear to be, however
    // long the run really takes.
    event.setTimestamp(time);
    QCoreApplication::sendEvent(focused, &event);
}

// A key held down for about a second, from time on, wherever the focus goes meanwhile: the press, then a
// repeat every 33 ms, each marked as one or sent as a release and a press of one moment; then the release.
void holdKey(Qt::Key key, bool marked, ulong& time)
{
    // The time is passed by reference and advanced in step with the waits: started at 5000, the
    // repeats end at 5000 + 300 + 20 x 33 = 5960, the release comes at 5980 and the caller gets
    // back 6180.
    platformKey(QEvent::KeyPress, key, time);
    QTest::qWait(300);
    time += 300;
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(33);
        time += 33;
        // Unmarked repeats look like a real release and a new press. The equal time of the two is
        // what sets them apart from a reader pressing again.
        if (!marked)
            platformKey(QEvent::KeyRelease, key, time);
        platformKey(QEvent::KeyPress, key, time, marked);
    }
    time += 20;
    platformKey(QEvent::KeyRelease, key, time);
    // Leaves 200 ms after the release, so that the caller's next press at this time counts as a
    // new one.
    time += 200;
}

QString focusedName(QWidget* window)
{
    QWidget* focused = window->focusWidget();
    // Empty when no control has the focus or when the window holds it itself. The intro and outro
    // rows of tabOrder rely on this.
    return focused && focused != window ? focused->objectName() : QString();
}

// One screen of a publication, opened the way the reading reaches it.
class Screen {
public:
    // kind: "main", "sub", "page", "intro" or "outro"; setup names a change of the complete publication.
    Screen(const QString& kind, const QString& setup)
    {
        // The setups change the publication before any window or fixture is made from it. A setup
        // without a branch here changes nothing at this point: "3 entries" matters only further
        // down, where it picks the sub-menu.
        if (setup == u"4 entries")
            m_publication.setText(QStringLiteral("主目录/主目录数量"), QStringLiteral("4"));
        if (setup == u"10 entries")
            m_publication.setText(QStringLiteral("主目录/主目录数量"), QStringLiteral("10"));
        if (setup == u"two columns of entries") {
            // Entries 2 and 1 share the height 60, while 4 and 3 stand at 110 and 112. The two
            // pixels of difference must still count as one row, so tabOrder expects 2, 1, 4, 3 and
            // not the order of the numbers.
            const QList<QPoint> places{{400, 60}, {60, 60}, {400, 112}, {60, 110}};
            for (int n = 1; n <= 4; ++n) {
                m_publication.setAttribute(u"主目录/主目录"_qs + QString::number(n), u"左"_qs,
                                           QString::number(places[n - 1].x()));
                m_publication.setAttribute(u"主目录/主目录"_qs + QString::number(n), u"顶"_qs,
                                           QString::number(places[n - 1].y()));
            }
        }
        if (setup == u"3 columns")
            m_publication.setText(QStringLiteral("内容页/栏目数量"), QStringLiteral("3"));
        if (setup == u"column 3 of no width")
            m_publication.setAttribute(QStringLiteral("内容页/栏目3"), QStringLiteral("宽"), QStringLiteral("0"));
        if (setup == u"1 column, no run") {
            m_publication.setText(QStringLiteral("内容页/栏目数量"), QStringLiteral("1"));
            m_publication.setText(QStringLiteral("内容页/运行使用"), QStringLiteral("0"));
        }
        // The timed screens stay until the reader ends them.
        m_publication.setText(QStringLiteral("片头/片头关闭时间"), QStringLiteral("0"));
        m_publication.setText(QStringLiteral("片尾/片尾关闭时间"), QStringLiteral("0"));
        // Type 1 shows a picture, so no browser box lies over the window that the keys and clicks
        // are meant for.
        if (kind == u"intro")
            m_publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("1"));

        if (kind == u"main") {
            // The start file is written before the platform is made and the start window is
            // loaded, the same order as in the other main menu tests here.
            m_publication.writeStartSml();
            m_test = std::make_unique<TestPlatform>(m_publication.path());
            m_window = loadStartWindow(m_test->context);
        } else if (kind == u"sub") {
            // The main entry decides how many sub-entries are on view: "04" is used for ten, "01"
            // for three, and "02" for the rest. startsWith() lets "3 entries without main menu"
            // choose "01" too.
            const QString mainNo = setup == u"10 entries"           ? u"04"_qs
                                   : setup.startsWith(u"3 entries") ? u"01"_qs
                                                                    : u"02"_qs;
            m_sub = std::make_unique<SubMenuFixture>(m_publication, mainNo);
            // Has to happen between making the fixture and open(): before, there is no state to
            // change, and afterwards the sub-menu is already set up.
            if (setup.endsWith(u"without main menu"))
                m_sub->test.state.useMainMenu = QStringLiteral("0");
            m_window = m_sub->open();
        } else if (kind == u"page") {
            m_page = std::make_unique<ContentPageFixture>(m_publication);
            m_window = m_page->open();
        } else {
            m_publication.loadInto(platform().state);
            if (kind == u"intro") {
                auto* intro = new IntroWindow(platform().context, nullptr);
                // setUp() and show() are called one by one because IntroWindow::showModal() would
                // not return until the intro closes, and the constructor would hang with it.
                intro->setUp();
                intro->show();
                m_window = intro;
            } else {
                OutroWindow::load(platform().context);
                m_window = liveWindow<OutroWindow>();
            }
        }
        // When the screen did not open, the cast gives null and the wait is skipped. Nothing fails
        // here, so tests check window() before they use the screen.
        if (auto* screen = qobject_cast<DesignWindow*>(m_window.data()))
            activated(screen);
        settle();
        // What opening the screen logged is dropped; outcome() then holds only what the reader's
        // action caused.
        platform().log.clear();
    }

    // The sub-menu and page fixtures bring their own platform, which has to be the one whose log
    // is read. For the intro and outro the first call creates it; for a sub-menu or page this must
    // not be called before the fixture exists, or a second platform would be made.
    TestPlatform& platform()
    {
        if (m_sub)
            return m_sub->test;
        if (m_page)
            return m_page->test;
        if (!m_test)
            m_test = std::make_unique<TestPlatform>(m_publication.path());
        return *m_test;
    }
    QWidget* window() const { return m_window; }
    // Searches the open window and gives null for an unknown name. The window must still exist, as
    // m_window turns null once it is deleted.
    PictureButton* button(const QString& name) const { return m_window->findChild<PictureButton*>(name); }

    // What the reader's action left: every platform call, and the screens on view.
    QStringList outcome()
    {
        settle();
        QStringList seen = platform().log.calls;
        // Two Screen objects each have their own publication, whose folders can differ. With the
        // path replaced by a fixed mark, the logs of a mouse run and a keyboard run can be
        // compared as text.
        seen.replaceInStrings(m_publication.path(), u"{dir}"_qs);
        return seen << u"screens: "_qs + shownScreens().join(u' ');
    }

    // A click as the mouse reader gives it: on a button ("name", "name*2" for two clicks), at x on a slider's
    // track ("name@x"), or on the window ("window").
    void click(const QString& what)
    {
        // "播放按钮*2" is split into the name and 2, and the name alone is clicked twice through this
        // same method.
        if (what.contains(u'*')) {
            const QStringList parts = what.split(u'*');
            for (int i = 0; i < parts[1].toInt(); ++i)
                click(parts[0]);
            return;
        }
        if (what == u"window") {
            QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(400, 300));
            return;
        }
        // "播放进度底图@15" gives two parts and a click 15 pixels from the button's left edge, 2 below
        // its top. A name without "@" gives one part and a click in the button's middle.
        const QStringList parts = what.split(u'@');
        PictureButton* target = button(parts[0]);
        // Stops this click only; the test function runs on, already marked as failed.
        QVERIFY2(target, qPrintable(what));
        if (parts.size() == 2)
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(parts[1].toInt(), 2));
        else
            QTest::mouseClick(target, Qt::LeftButton);
    }

private:
    // Members are destroyed in reverse order, so the publication outlives the platform and the
    // fixtures that were built from it. Keep it first.
    TestPublication m_publication;
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<SubMenuFixture> m_sub;
    std::unique_ptr<ContentPageFixture> m_page;
    // Not an owner: it turns null when an action of the test deletes the window.
    QPointer<QWidget> m_window;
};

// Both ends are included: names(u"主目录"_qs, 1, 3) gives 主目录1, 主目录2 and 主目录3.
QStringList names(const QString& prefix, int from, int to)
{
    QStringList all;
    for (int n = from; n <= to; ++n)
        all.append(prefix + QString::number(n));
    return all;
}

// The knobs stand for the sliders: on the bottom row, left to right.
const QStringList PagePlayer{u"播放进度调节"_qs, u"静音按钮"_qs,       u"音量调节"_qs,      u"播放按钮"_qs,
                             u"停止按钮"_qs,     u"内容页返回按钮"_qs, u"内容页退出按钮"_qs};

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysDoWhatClicksDo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("setup");
        // Keys are pressed in order in one opened screen, each going to the control that is
        // focused at that moment.
        QTest::addColumn<QStringList>("keys");
        // The click the keys stand for; empty when they stand for nothing.
        QTest::addColumn<QString>("click");

        QTest::newRow("main: Ctrl+Q is the exit button")
            << u"main"_qs << QString() << QStringList{u"Ctrl+Q"_qs} << u"退出按钮"_qs;
        QTest::newRow("main: Escape does nothing") << u"main"_qs << QString() << QStringList{u"Esc"_qs} << QString();
        QTest::newRow("main: Enter chooses the first entry, focused on arrival")
            << u"main"_qs << QString() << QStringList{u"Return"_qs} << u"主目录1"_qs;
        QTest::newRow("main: Tab, Space chooses the second entry")
            << u"main"_qs << QString() << QStringList{u"Tab"_qs, u"Space"_qs} << u"主目录2"_qs;
        QTest::newRow("main: Tab three times, keypad Enter")
            << u"main"_qs << QString() << QStringList{u"Tab"_qs, u"Tab"_qs, u"Tab"_qs, u"Enter"_qs} << u"主目录4"_qs;
        // Going backwards from the first entry wraps round to the exit button, and the second step
        // reaches the online service button before it.
        QTest::newRow("main: Shift+Tab twice, Enter is online service")
            << u"main"_qs << u"4 entries"_qs << QStringList{u"Shift+Tab"_qs, u"Shift+Tab"_qs, u"Return"_qs}
            << u"在线服务按钮"_qs;
        QTest::newRow("main: numbers choose nothing") << u"main"_qs << QString() << QStringList{u"1"_qs} << QString();

        QTest::newRow("sub: Escape is the return button")
            << u"sub"_qs << QString() << QStringList{u"Esc"_qs} << u"子目录返回按钮"_qs;
        // The setup both picks a sub-menu of three entries and switches the main menu off. There
        // is then nowhere to return to, and Escape must not fall back to leaving the program.
        QTest::newRow("sub: Escape without main menu does nothing")
            << u"sub"_qs << u"3 entries without main menu"_qs << QStringList{u"Esc"_qs} << QString();
        QTest::newRow("sub: Ctrl+Q is the exit button")
            << u"sub"_qs << QString() << QStringList{u"Ctrl+Q"_qs} << u"子目录退出按钮"_qs;
        QTest::newRow("sub: Enter opens the first entry's page, focused on arrival")
            << u"sub"_qs << QString() << QStringList{u"Return"_qs} << u"子目录1"_qs;
        QTest::newRow("sub: Tab, Enter opens the second entry's page")
            << u"sub"_qs << QString() << QStringList{u"Tab"_qs, u"Return"_qs} << u"子目录2"_qs;
        QTest::newRow("sub: Shift+Tab, Space is the exit button")
            << u"sub"_qs << QString() << QStringList{u"Shift+Tab"_qs, u"Space"_qs} << u"子目录退出按钮"_qs;

        QTest::newRow("page: Space presses the first column, focused on arrival")
            << u"page"_qs << QString() << QStringList{u"Space"_qs} << u"栏目1"_qs;
        // Backwards from the first column the focus passes exit, return and stop and reaches play
        // at the fourth step. The two Space presses then stand for two clicks on the same button.
        QTest::newRow("page: Space on the play button pauses and resumes")
            << u"page"_qs << QString() << (QStringList(4, u"Shift+Tab"_qs) << u"Space"_qs << u"Space"_qs)
            << u"播放按钮*2"_qs;
        QTest::newRow("page: media play key")
            << u"page"_qs << QString() << QStringList{u"Media Play"_qs} << u"播放按钮"_qs;
        QTest::newRow("page: media toggle key")
            << u"page"_qs << QString() << QStringList{u"Toggle Media Play/Pause"_qs} << u"播放按钮"_qs;
        QTest::newRow("page: M is the mute button")
            << u"page"_qs << QString() << QStringList{u"M"_qs} << u"静音按钮"_qs;
        QTest::newRow("page: 2 is the second column") << u"page"_qs << QString() << QStringList{u"2"_qs} << u"栏目2"_qs;
        QTest::newRow("page: 4 is the fourth column") << u"page"_qs << QString() << QStringList{u"4"_qs} << u"栏目4"_qs;
        QTest::newRow("page: 4 with three columns does nothing")
            << u"page"_qs << u"3 columns"_qs << QStringList{u"4"_qs} << QString();
        // A column of no width cannot be seen or clicked, so its number must not open it either.
        QTest::newRow("page: 3 with a column of no width does nothing")
            << u"page"_qs << u"column 3 of no width"_qs << QStringList{u"3"_qs} << QString();
        // With a single column there is nothing to switch between, and even its own number is
        // ignored.
        QTest::newRow("page: 1 with one column does nothing")
            << u"page"_qs << u"1 column, no run"_qs << QStringList{u"1"_qs} << QString();
        QTest::newRow("page: Escape is the return button")
            << u"page"_qs << QString() << QStringList{u"Esc"_qs} << u"内容页返回按钮"_qs;
        QTest::newRow("page: Ctrl+Q is the exit button")
            << u"page"_qs << QString() << QStringList{u"Ctrl+Q"_qs} << u"内容页退出按钮"_qs;
        // The five steps are columns 2, 3 and 4, the text box and the run button. Tab therefore
        // has to leave the text box and not be typed into it.
        QTest::newRow("page: Tab five times, Enter is the run button")
            << u"page"_qs << QString() << (QStringList(5, u"Tab"_qs) << u"Return"_qs) << u"运行按钮"_qs;
        QTest::newRow("page: Shift+Tab twice, Enter is the return button")
            << u"page"_qs << QString() << QStringList{u"Shift+Tab"_qs, u"Shift+Tab"_qs, u"Return"_qs}
            << u"内容页返回按钮"_qs;
        // Design geometry: T = 53, K = 13, a step of 300 / 20 = 15; VT = 416, m = 406, a step of 5.
        QTest::newRow("page: Right is a press on the track 15 pixels in")
            << u"page"_qs << QString() << QStringList{u"Right"_qs} << u"播放进度底图@15"_qs;
        // outcome() holds platform calls and windows but no knob positions, so these slider rows
        // compare what is sought or set. The positions are checked in sliderSteps.
        QTest::newRow("page: Left at the start is a press on the track's first pixels")
            << u"page"_qs << QString() << QStringList{u"Left"_qs} << u"播放进度底图@5"_qs;
        // The volume knob opens at 464. A press at 63 puts its left edge at 406 + 63 = 469, one
        // step of 5 up; in the row after, 406 + 53 = 459 is one step down.
        QTest::newRow("page: Up is a press on the volume track at 63")
            << u"page"_qs << QString() << QStringList{u"Up"_qs} << u"音量底图@63"_qs;
        QTest::newRow("page: Down is a press on the volume track at 53")
            << u"page"_qs << QString() << QStringList{u"Down"_qs} << u"音量底图@53"_qs;

        QTest::newRow("intro: Escape is a click") << u"intro"_qs << QString() << QStringList{u"Esc"_qs} << u"window"_qs;
        QTest::newRow("outro: Escape is a click") << u"outro"_qs << QString() << QStringList{u"Esc"_qs} << u"window"_qs;
        QTest::newRow("intro: Ctrl+Q is a click")
            << u"intro"_qs << QString() << QStringList{u"Ctrl+Q"_qs} << u"window"_qs;
        QTest::newRow("outro: Ctrl+Q is a click")
            << u"outro"_qs << QString() << QStringList{u"Ctrl+Q"_qs} << u"window"_qs;
    }

    void keysDoWhatClicksDo()
    {
        QFETCH(QString, kind);
        QFETCH(QString, setup);
        QFETCH(QStringList, keys);
        QFETCH(QString, click);

        // The mouse run and the keyboard run each have a scope of their own. The first screen must
        // be gone before the second opens, because shownScreens() looks at the application's
        // windows as a whole and would count a leftover.
        QStringList byMouse;
        QStringList before;
        {
            useTheMouse();
            Screen screen(kind, setup);
            QVERIFY(screen.window());
            // Taken before the click, as the picture of an untouched screen. It later tells a key
            // that did something from one that did nothing.
            before = screen.outcome();
            if (!click.isEmpty())
                screen.click(click);
            byMouse = screen.outcome();
        }
        QStringList byKeyboard;
        {
            useTheKeyboard();
            Screen screen(kind, setup);
            QVERIFY(screen.window());
            pressKeys(screen.window(), keys);
            byKeyboard = screen.outcome();
        }
        // With an empty click nothing was pressed in the mouse run, so byMouse is then simply the
        // untouched screen seen a second time.
        QCOMPARE(byKeyboard, byMouse);
        // A key that stands for a click does something; one that stands for nothing leaves all as it was.
        QCOMPARE(byKeyboard == before, click.isEmpty());
    }

    void sliderSteps_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("knob");
        QTest::addColumn<int>("left");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("newLeft");
        QTest::addColumn<QStringList>("calls");
        // Builds one expected call for each seek, since each step seeks on its own: {5, 10} means
        // two calls. "{music}" is filled in by the test.
        const auto seek = [](std::initializer_list<int> percents) {
            QStringList calls;
            for (int percent : percents)
                calls.append(QStringLiteral("mp3Play {music} %1").arg(percent));
            return calls;
        };
        const auto volume = [](int value) {
            // arg() puts the value into both places, so 51079 becomes "volumeSet 51079 51079". One
            // step opens the volume, sets it and closes it again.
            return QStringList{u"volumeOpen 4"_qs, QStringLiteral("volumeSet %1 %1").arg(value), u"volumeClose 2"_qs};
        };
        // Design geometry: T = 53, W = 300, K = 13, M = 340, seek = trunc((L - 53) / 3).
        QTest::newRow("Right from the track's left")
            << QString() << u"progress"_qs << 53 << QStringList{u"Right"_qs} << 68 << seek({5});
        // The knob goes 53, 68, 83, and the seeks are (68 - 53) / 3 = 5 and (83 - 53) / 3 = 10.
        QTest::newRow("Right twice") << QString() << u"progress"_qs << 53 << QStringList{u"Right"_qs, u"Right"_qs} << 83
                                     << seek({5, 10});
        // A knob at 52 stands one pixel before the track. It is first brought to 53 and then
        // stepped, which gives 68 and not 67.
        QTest::newRow("Right after stop starts from the track")
            << QString() << u"progress"_qs << 52 << QStringList{u"Right"_qs} << 68 << seek({5});
        QTest::newRow("Left from the middle")
            << QString() << u"progress"_qs << 203 << QStringList{u"Left"_qs} << 188 << seek({45});
        // The knob cannot go further left, but the key still counts and seeks to 0, as a press on
        // the track's beginning does.
        QTest::newRow("Left at the start stays and seeks 0")
            << QString() << u"progress"_qs << 53 << QStringList{u"Left"_qs} << 53 << seek({0});
        // 335 + 15 = 350 is cut to 340, and (340 - 53) / 3 = 95.67 loses its fraction. A key can
        // therefore not seek beyond 95 percent here.
        QTest::newRow("Right near the end stops at M")
            << QString() << u"progress"_qs << 335 << QStringList{u"Right"_qs} << 340 << seek({95});
        // A knob beyond the limit is first taken back to 340, so the step ends at 325 and not at
        // 337; (325 - 53) / 3 = 90.67 gives 90.
        QTest::newRow("Left from beyond M")
            << QString() << u"progress"_qs << 352 << QStringList{u"Left"_qs} << 325 << seek({90});
        // VT = 416, VW = 100, VK = 10, MV = 506, V = round((L - 416) x 963.75).
        QTest::newRow("Up") << QString() << u"volume"_qs << 464 << QStringList{u"Up"_qs} << 469 << volume(51079);
        // 464 - 5 = 459, and (459 - 416) x 963.75 = 41441.25 is rounded to 41441.
        QTest::newRow("Down") << QString() << u"volume"_qs << 464 << QStringList{u"Down"_qs} << 459 << volume(41441);
        // 509 is cut to 506, and 90 x 963.75 = 86737.5 rounds up to 86738. Seeks drop the
        // fraction, volumes are rounded.
        QTest::newRow("Up at the end stops at MV")
            << QString() << u"volume"_qs << 504 << QStringList{u"Up"_qs} << 506 << volume(86738);
        // A knob left of the track ends at the track's left edge, where the volume is 0, and never
        // gives a negative value.
        QTest::newRow("Down from where a drag left it")
            << QString() << u"volume"_qs << 414 << QStringList{u"Down"_qs} << 416 << volume(0);
        // Moved: T = 10, M = 297; VT = 200, VW = 150, VK = 20, MV = 330, a step of trunc(7.5) = 7.
        QTest::newRow("moved: Right") << u"moved"_qs << u"progress"_qs << 10 << QStringList{u"Right"_qs} << 25
                                      << seek({5});
        QTest::newRow("moved: Right at the end")
            << u"moved"_qs << u"progress"_qs << 290 << QStringList{u"Right"_qs} << 297 << seek({95});
        // 250 + 7 = 257, and 57 x 963.75 = 54933.75 becomes 54934. The factor stays 963.75
        // although this track is 150 pixels wide and not 100.
        QTest::newRow("moved: Up") << u"moved"_qs << u"volume"_qs << 250 << QStringList{u"Up"_qs} << 257
                                   << volume(54934);
        // 329 + 7 = 336 is cut to 330, and 130 x 963.75 = 125287.5 rounds up to 125288.
        QTest::newRow("moved: Up to MV rounds half away")
            << u"moved"_qs << u"volume"_qs << 329 << QStringList{u"Up"_qs} << 330 << volume(125288);
        // A track of 10 pixels under a 13-pixel knob: one pixel a step, held at the track's left; no whole
        // pixel per percent, so the seek is to 0.
        QTest::newRow("narrow track") << u"narrow"_qs << u"progress"_qs << 53 << QStringList{u"Right"_qs} << 53
                                      << seek({0});
    }

    void sliderSteps()
    {
        QFETCH(QString, setup);
        QFETCH(QString, knob);
        QFETCH(int, left);
        QFETCH(QStringList, keys);
        QFETCH(int, newLeft);
        QFETCH(QStringList, calls);
        TestPublication publication;
        // The places are changed before the page opens, since limits and step widths have to
        // follow the publication's geometry and not fixed numbers.
        if (setup == u"moved") {
            publication.setPlace(QStringLiteral("内容页/播放进度底图"), QRect(10, 535, 300, 39));
            publication.setPlace(QStringLiteral("内容页/音量底图"), QRect(200, 534, 150, 30));
            publication.setPlace(QStringLiteral("内容页/音量调节"), QRect(250, 534, 20, 30));
        } else if (setup == u"narrow") {
            publication.setPlace(QStringLiteral("内容页/播放进度底图"), QRect(53, 535, 10, 39));
        }
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QVERIFY(fixture.test.messages.messages.isEmpty());
        auto* knobButton = page->findChild<PictureButton*>(knob == u"progress" ? u"播放进度调节"_qs : u"音量调节"_qs);
        // Puts the knob straight at the row's starting place, without a drag or a seek. The log is
        // cleared only after this, so it holds the keys' calls alone.
        knobButton->move(left, knobButton->y());
        fixture.test.log.clear();

        pressKeys(page, keys);
        QCOMPARE(knobButton->x(), newLeft);
        calls.replaceInStrings(u"{music}"_qs, u"mp3/03-02-1.mp3"_qs);
        QCOMPARE(fixture.test.log.calls, calls);
        // Steps change neither the play state nor the drag state.
        QCOMPARE(page->findChild<PictureButton*>(u"播放按钮"_qs)->tag(), u"1"_qs);
        // A key step goes through the same positions as a drag but must not leave the page
        // believing that a drag is under way.
        QVERIFY(!fixture.test.state.sliderDragging);
    }

    void volumeStepWithoutSystemVolume()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        // Set after the page has opened, so the failure meets the key step alone. The log then
        // shows the opening and the message, but neither a set nor a close.
        fixture.test.volume.openResult = 0;
        fixture.test.log.clear();
        pressKeys(page, {u"Up"_qs});
        QCOMPARE(fixture.test.log.calls,
                 QStringList({u"volumeOpen 4"_qs, u"message "_qs + MusicPlayer::VolumeFailedMessage}));
        QCOMPARE(fixture.test.messages.messages.constFirst().style, 48);
        // The knob moves from 464 to 469 even though the volume could not be set.
        QCOMPARE(page->findChild<PictureButton*>(u"音量调节"_qs)->x(), 469);
    }

    void progressStepWithoutMusicOnlyMovesTheKnob()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        // Without a current music file there is nothing to seek in. The knob still moves from 53
        // to 68, and no call may reach the player.
        fixture.test.state.currentMusicFile.clear();
        fixture.test.log.clear();
        pressKeys(page, {u"Right"_qs});
        QCOMPARE(page->findChild<PictureButton*>(u"播放进度调节"_qs)->x(), 68);
        QCOMPARE(fixture.test.log.calls, QStringList());
    }

    void heldKeys()
    {
        // A held arrow keeps stepping; a held Escape leaves one screen, not one after another.
        useTheKeyboard();
        Screen screen(u"page"_qs, QString());
        QWidget* page = screen.window();
        QVERIFY(page);
        auto hold = [](QWidget* target, Qt::Key key) {
            // Sends a press marked as a repeat, with no first press and no release, which is how a
            // window sees a key that was already down when it got the focus.
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(target, &repeat);
        };
        hold(page, Qt::Key_Right);
        hold(page, Qt::Key_Right);
        // Two repeats make two steps: 53 + 15 + 15 = 83.
        QCOMPARE(screen.button(u"播放进度调节"_qs)->x(), 83);
        // This Escape is a fresh press and leaves the page. The marked repeat sent to the sub-menu
        // afterwards must not leave that one too.
        pressKeys(page, {u"Esc"_qs});
        settle();
        auto* subMenu = liveWindow<SubMenuWindow>();
        QVERIFY(subMenu);
        hold(subMenu, Qt::Key_Escape);
        settle();
        // Comparing the pointer also rules out that the sub-menu was closed and another one opened
        // in its place.
        QVERIFY(liveWindow<SubMenuWindow>() == subMenu);
        QVERIFY(subMenu->isVisible());
    }

    void keysWaitWhileAMessageIsOpen()
    {
        // A message holds off the keys as it holds off the clicks: the page goes on with its set-up.
        TestPublication publication;
        // Two separate defects, so that the set-up has two messages to show, E041 and E065. The
        // second proves that the set-up went on after the keys had been pressed during the first.
        publication.remove(QStringLiteral("内容页/栏目数量"));
        publication.removeAttribute(QStringLiteral("内容页/停止按钮"), QStringLiteral("高"));
        ContentPageFixture fixture(publication);
        useTheKeyboard();
        // Must be registered before open(), because the message appears while the page is being
        // opened. For the same reason the callback looks the page up itself: open() has not
        // returned yet.
        fixture.test.messages.whileNextOpen([&] {
            auto* page = liveWindow<ContentWindow>();
            QVERIFY(page);
            pressKeys(page, {u"Esc"_qs, u"Ctrl+Q"_qs, u"2"_qs, u"Space"_qs, u"M"_qs, u"Right"_qs, u"Up"_qs});
        });
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        settle();
        QCOMPARE(fixture.test.messages.codes(), QStringList({u"E041"_qs, u"E065"_qs}));
        QCOMPARE(shownScreens(), QStringList{u"ContentWindow"_qs});
        // This single play from 0 comes from the set-up itself. Space or the arrow would have
        // added another call, and Right would have moved the knob away from 53.
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs), QStringList{u"mp3Play mp3/03-02-1.mp3 0"_qs});
        QCOMPARE(fixture.test.log.only(u"music"_qs), QStringList());
        QCOMPARE(fixture.test.log.only(u"volume"_qs), QStringList());
        QCOMPARE(page->findChild<PictureButton*>(u"播放进度调节"_qs)->x(), 53);
    }

    void leavingHappensOnce()
    {
        // Left with the mouse: the outro takes the keys, and the main menu behind it loads no second outro.
        TestPublication publication;
        // The link and the missing node below make a second outro visible in the results: it would
        // open the link again and raise A004 again.
        publication.setText(QStringLiteral("片尾/弹出网址使用"), QStringLiteral("1"));
        publication.setText(QStringLiteral("片尾/片尾关闭时间"), QStringLiteral("0"));
        publication.remove(QStringLiteral("片尾/片尾窗口类型"));
        publication.writeStartSml();
        useTheMouse();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(activated(mainMenu));
        settle();
        test.log.clear();
        QTest::mouseClick(mainMenu->findChild<PictureButton*>(u"退出按钮"_qs), Qt::LeftButton);
        settle();
        auto* outro = liveWindow<OutroWindow>();
        QVERIFY(outro && outro->isVisible());
        // A snapshot of what leaving once has logged; later checks measure against it.
        const QStringList leaving = test.log.calls;
        QCOMPARE(leaving.filter(u"openLink"_qs).size(), 1);
        QCOMPARE(test.messages.codes(), QStringList{u"A004"_qs});

        // The main menu still exists behind the outro and can get a key or a close request.
        // Neither may start the leaving over again.
        pressKeys(mainMenu, {u"Ctrl+Q"_qs});
        mainMenu->close();
        settle();
        QCOMPARE(test.log.calls, leaving);
        // Counts hidden outros as well, so a second one that was created but not shown is caught
        // too.
        int outros = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            outros += qobject_cast<OutroWindow*>(window) != nullptr;
        QCOMPARE(outros, 1);

        // Escape goes where the platform sends keys, to the window in front: the outro ends.
        QTRY_COMPARE(QGuiApplication::focusWindow(), outro->windowHandle());
        platformKey(QEvent::KeyPress, Qt::Key_Escape, 1000);
        platformKey(QEvent::KeyRelease, Qt::Key_Escape, 1100);
        QVERIFY(test.process.hasEnded());
        // Skips the calls of the snapshot, so that only what Escape caused is compared.
        QCOMPARE(test.log.calls.mid(leaving.size()), QStringList({u"musicStop"_qs, u"endProcess"_qs}));
    }

    void heldKeyActsOncePerWindow_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("marked");
        QTest::newRow("Escape, repeats marked") << Qt::Key_Escape << true;
        QTest::newRow("Escape, repeats as release and press") << Qt::Key_Escape << false;
        QTest::newRow("Space, repeats as release and press") << Qt::Key_Space << false;
    }

    void heldKeyActsOncePerWindow()
    {
        // Escape held on a page leaves the page, not its sub-menu too; a held Space on the play button pauses once.
        QFETCH(Qt::Key, key);
        QFETCH(bool, marked);
        TestPublication publication;
        ContentPageFixture fixture(publication);
        // With the main menu in use, a repeated Escape could carry on from the sub-menu to the
        // main menu. Without it Escape does nothing on the sub-menu, and the test would pass for
        // the wrong reason.
        fixture.test.state.useMainMenu = QStringLiteral("1");
        useTheKeyboard();
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QTRY_COMPARE(QGuiApplication::focusWindow(), page->windowHandle());
        // On arrival the first column has the focus and Space would press that one.
        if (key == Qt::Key_Space)
            page->findChild<PictureButton*>(u"播放按钮"_qs)->setFocus();
        fixture.test.log.clear();
        ulong time = 5000;
        holdKey(key, marked, time);
        // A check that fails inside platformKey() returns only from there, so the test has to stop
        // itself.
        if (QTest::currentTestFailed())
            return;
        settle();
        if (key == Qt::Key_Escape) {
            QCOMPARE(shownScreens(), QStringList{u"SubMenuWindow"_qs});
            // One stop of the music goes with leaving the page one time.
            QCOMPARE(fixture.test.log.calls.count(u"musicStop"_qs), 1);
        } else {
            // If the repeats counted, the log would go on with resume and pause in turn after the
            // first press.
            QCOMPARE(fixture.test.log.calls, QStringList{u"mp3Pause"_qs});
        }

        // Pressed anew, the key acts again.
        platformKey(QEvent::KeyPress, key, time);
        // holdKey() has moved the time on to 200 ms after its release, so this press is a new one.
        // It has to act, or the key would stay dead after being held.
        platformKey(QEvent::KeyRelease, key, time + 80);
        settle();
        if (key == Qt::Key_Escape)
            QCOMPARE(shownScreens(), QStringList{u"MainMenuWindow"_qs});
        else
            QCOMPARE(fixture.test.log.calls, QStringList({u"mp3Pause"_qs, u"mp3Resume"_qs}));
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("order");
        // These two buttons close the round on the main menu, however many entries there are.
        const QStringList mainEnd{u"在线服务按钮"_qs, u"退出按钮"_qs};
        QTest::newRow("main, 10 entries") << u"main"_qs << u"10 entries"_qs << names(u"主目录"_qs, 1, 10) + mainEnd;
        QTest::newRow("main, 4 entries") << u"main"_qs << u"4 entries"_qs << names(u"主目录"_qs, 1, 4) + mainEnd;
        // The order follows what the reader sees, row by row from left to right, and not the
        // numbers of the entries.
        QTest::newRow("main, entries side by side")
            << u"main"_qs << u"two columns of entries"_qs
            << QStringList{u"主目录2"_qs, u"主目录1"_qs, u"主目录4"_qs, u"主目录3"_qs} + mainEnd;
        const QStringList subEnd{u"子目录返回按钮"_qs, u"子目录退出按钮"_qs};
        QTest::newRow("sub, 10 entries") << u"sub"_qs << u"10 entries"_qs << names(u"子目录"_qs, 1, 10) + subEnd;
        QTest::newRow("sub, 3 entries") << u"sub"_qs << u"3 entries"_qs << names(u"子目录"_qs, 1, 3) + subEnd;
        // Without a main menu the return button is left out, so Tab cannot stop on a control that
        // leads nowhere.
        QTest::newRow("sub, without main menu") << u"sub"_qs << u"3 entries without main menu"_qs
                                                << names(u"子目录"_qs, 1, 3) + QStringList{u"子目录退出按钮"_qs};
        // The text follows the columns.
        const QStringList textAndRun{u"文本框"_qs, u"运行按钮"_qs};
        QTest::newRow("page, 4 columns and run")
            << u"page"_qs << QString() << names(u"栏目"_qs, 1, 4) + textAndRun + PagePlayer;
        QTest::newRow("page, 3 columns") << u"page"_qs << u"3 columns"_qs
                                         << names(u"栏目"_qs, 1, 3) + textAndRun + PagePlayer;
        // A single column needs no button to choose it, so the text box comes first and takes the
        // focus on arrival.
        QTest::newRow("page, 1 column, no run")
            << u"page"_qs << u"1 column, no run"_qs << QStringList{u"文本框"_qs} + PagePlayer;
        QTest::newRow("page, column 3 of no width")
            << u"page"_qs << u"column 3 of no width"_qs
            << QStringList{u"栏目1"_qs, u"栏目2"_qs, u"栏目4"_qs} + textAndRun + PagePlayer;
        // An empty order means that no control can be focused; value(0) then gives an empty name,
        // which matches focusedName().
        QTest::newRow("intro") << u"intro"_qs << QString() << QStringList();
        QTest::newRow("outro") << u"outro"_qs << QString() << QStringList();
    }

    void tabOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, setup);
        QFETCH(QStringList, order);
        useTheKeyboard();
        Screen screen(kind, setup);
        QWidget* window = screen.window();
        QVERIFY(window);
        // The window arrives with its first control focused.
        QCOMPARE(focusedName(window), order.value(0));

        // Starts with the control focused on arrival and adds one name for each Tab. Five controls
        // give six names, the last being the first control again.
        QStringList forward{focusedName(window)};
        for (qsizetype i = 0; i < order.size(); ++i) {
            pressKeys(window, {u"Tab"_qs});
            forward.append(focusedName(window));
        }
        QStringList expected = order;
        expected.append(order.value(0)); // round to the first again
        QCOMPARE(forward, expected);

        // The forward round ended on the first control, so as many steps back visit the controls
        // from the last to the first. Prepending turns them into reading order.
        QStringList backward;
        for (qsizetype i = 0; i < order.size(); ++i) {
            pressKeys(window, {u"Shift+Tab"_qs});
            backward.prepend(focusedName(window));
        }
        QCOMPARE(backward, order);
        // Tabbing moved only the focus.
        QCOMPARE(screen.platform().log.calls, QStringList());
    }

    void focusRingOnlyAfterKeyboardUse()
    {
        TestPublication publication;
        // A plain red picture makes the ring measurable: its dark and light pixels cannot be taken
        // for part of the picture.
        publication.addPicture(QStringLiteral("jpg/主目录01-1.jpg"), Qt::red, QSize(64, 64));
        publication.writeStartSml();
        useTheMouse();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(activated(mainMenu));
        // hasFocus() is true only in the active window, so the checks below need the main menu to
        // be active first.
        mainMenu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainMenu));
        PictureButton* entry = mainMenu->entry(1);
        // The ring is dark on the outermost pixels and light a little further in, and leaves the
        // middle of the picture alone. So (0, 0) must be dark, (3, 3) light and the centre still
        // red.
        auto ringShows = [entry] {
            const QImage seen = entry->grab().toImage();
            const QColor outer = seen.pixelColor(0, 0);
            const QColor inner = seen.pixelColor(3, 3);
            const QColor middle = seen.pixelColor(seen.width() / 2, seen.height() / 2);
            const bool redMiddle = middle.red() > 200 && middle.green() < 60;
            return redMiddle && outer.lightness() < 40 && inner.lightness() > 215;
        };
        auto plainPicture = [entry] {
            const QColor corner = entry->grab().toImage().pixelColor(0, 0);
            return corner.red() > 200 && corner.green() < 60;
        };

        // A mouse reader: the first entry is focused on arrival without a ring, and a click on another button
        // neither focuses it nor draws a ring.
        QVERIFY(entry->hasFocus());
        QVERIFY(!entry->showsFocusRing());
        QTest::mouseClick(mainMenu->findChild<PictureButton*>(u"在线服务按钮"_qs), Qt::LeftButton);
        QVERIFY(entry->hasFocus());
        QVERIFY(plainPicture());

        // Shift moves no focus and presses nothing; it shows only that the reader has turned to
        // the keyboard, and that is enough to draw the ring.
        QTest::keyClick(entry, Qt::Key_Shift);
        QVERIFY(entry->hasFocus());
        QVERIFY(entry->showsFocusRing());
        QVERIFY(ringShows());

        // The mouse hides the ring; the focus stays where it was, and the next key shows it again.
        QTest::mouseClick(mainMenu, Qt::LeftButton, {}, QPoint(600, 100));
        QVERIFY(entry->hasFocus());
        QVERIFY(!entry->showsFocusRing());
        QVERIFY(plainPicture());
        QTest::keyClick(entry, Qt::Key_Shift);
        QVERIFY(ringShows());
    }

    void keyboardReaderKeepsTheFocusAcrossScreens()
    {
        // Each new screen takes the keyboard focus; the main menu comes back with its chosen entry focused.
        useTheKeyboard();
        TestPublication publication;
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(activated(mainMenu));
        pressKeys(mainMenu, {u"Tab"_qs, u"Return"_qs});
        settle();
        auto* subMenu = liveWindow<SubMenuWindow>();
        QVERIFY(subMenu);
        // Waits for the new window to become active, since QApplication::focusWidget() follows the
        // active window and would still name the old screen's control.
        QTRY_COMPARE(QApplication::activeWindow(), subMenu);
        QCOMPARE(test.state.currentMainNo, u"02"_qs);
        QCOMPARE(QApplication::focusWidget(), subMenu->entry(1));
        pressKeys(subMenu, {u"Esc"_qs});
        QTRY_COMPARE(QApplication::activeWindow(), mainMenu);
        // Tab had moved to the second entry before Return chose it, so coming back must land on
        // entry 2 and not on the first.
        QCOMPARE(QApplication::focusWidget(), mainMenu->entry(2));
        QVERIFY(mainMenu->entry(2)->showsFocusRing());
    }

    void subMenuComesBackFocusedOnTheEntryLeft()
    {
        useTheKeyboard();
        TestPublication publication;
        SubMenuFixture fixture(publication);
        SubMenuWindow* subMenu = fixture.open();
        QVERIFY(subMenu);
        pressKeys(subMenu, {u"Tab"_qs, u"Tab"_qs, u"Return"_qs});
        settle();
        auto* page = liveWindow<ContentWindow>();
        QVERIFY(page);
        pressKeys(page, {u"Esc"_qs});
        settle();
        // Looked up afresh, because the sub-menu that comes back need not be the object opened at
        // the start. The old pointer is not used after leaving.
        auto* back = liveWindow<SubMenuWindow>();
        QVERIFY(back);
        // Two Tabs lead from entry 1 to entry 3. The position has to outlast the visit to the
        // page.
        QTRY_COMPARE(QApplication::focusWidget(), back->entry(3));
        QVERIFY(back->entry(3)->showsFocusRing());
    }

    void columnKeyTakesTheReaderToTheText()
    {
        TestPublication publication;
        addPage(publication, u"03-02-2"_qs, u"第二栏的正文"_qs);
        ContentPageFixture fixture(publication);
        useTheKeyboard();
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        auto* textBox = page->findChild<PageTextBox*>(u"文本框"_qs);
        // A keyboard reader arrives on the first column's button, so the focus found in the text
        // below was moved there by the key "2".
        QVERIFY(!textBox->hasFocus());
        pressKeys(page, {u"2"_qs});
        QCOMPARE(fixture.test.state.currentColumnNo, u"2"_qs);
        QCOMPARE(page->focusWidget(), textBox);
        // The cursor stands at the beginning, so reading starts with the first character of the
        // new column.
        QCOMPARE(textBox->textCursor().position(), 0);
        QCOMPARE(textBox->toPlainText(), u"第二栏的正文"_qs);
    }

    void mouseReaderFindsThePageAsBefore()
    {
        // Opened by a click, the page has its text box focused; keys the box uses stay in the box.
        TestPublication publication;
        ContentPageFixture fixture(publication);
        useTheMouse();
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        auto* textBox = page->findChild<PageTextBox*>(u"文本框"_qs);
        QCOMPARE(page->focusWidget(), textBox);
        fixture.test.log.clear();
        for (const QString& key : {u"Space"_qs, u"2"_qs, u"M"_qs})
            QTest::keyClick(textBox, QKeySequence::fromString(key)[0].key());
        // Typed into the box, the three keys give a space, "2" and a small "m", as M comes without
        // Shift. The empty log below shows that none of them also pressed a page button.
        QCOMPARE(textBox->toPlainText().right(3), u" 2m"_qs);
        QCOMPARE(fixture.test.log.calls, QStringList());
        // Keys it has no use for still reach the page.
        QTest::keyClick(textBox, Qt::Key_Q, Qt::ControlModifier);
        settle();
        QVERIFY(liveWindow<OutroWindow>());
        QVERIFY(fixture.test.log.calls.contains(u"musicStop"_qs));
    }

    // Inside the text, where the plain keys type, each page key has a form with Alt that does what it does.
    void altFormsWorkInsideTheText_data()
    {
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("plain"); // as a keyboard reader presses it from the first column
        QTest::newRow("column") << u"Alt+2"_qs << u"2"_qs;
        QTest::newRow("mute") << u"Alt+M"_qs << u"M"_qs;
        QTest::newRow("volume") << u"Alt+Up"_qs << u"Up"_qs;
        QTest::newRow("music forward") << u"Alt+Right"_qs << u"Right"_qs;
        // Play has no plain letter to compare with here, so the media key serves as the other
        // side.
        QTest::newRow("play and pause") << u"Alt+P"_qs << u"Media Play"_qs;
    }

    void altFormsWorkInsideTheText()
    {
        QFETCH(QString, alt);
        QFETCH(QString, plain);
        // Opens a fresh page for one key and hands its results back through references: the QTest
        // checks inside return without a value, so the lambda can have no result of its own.
        const auto pressOnPage = [](bool inText, const QString& key, QStringList& calls, QString& column,
                                    QString& text) {
            TestPublication publication;
            addPage(publication, u"03-02-2"_qs, u"第二栏的正文"_qs);
            ContentPageFixture fixture(publication);
            // The way the page is opened places the focus: with the mouse inside the text, with
            // the keyboard on the first column. The check after opening confirms this before any
            // key is sent.
            inText ? useTheMouse() : useTheKeyboard();
            ContentWindow* page = fixture.open();
            QVERIFY(page);
            auto* textBox = page->findChild<PageTextBox*>(u"文本框"_qs);
            QCOMPARE(page->focusWidget() == textBox, inText);
            fixture.test.log.clear();
            pressKeys(page, {key});
            calls = fixture.test.log.calls;
            column = fixture.test.state.currentColumnNo;
            text = textBox->toPlainText();
        };
        QStringList byPlainKey;
        QString plainColumn;
        QString plainText;
        pressOnPage(false, plain, byPlainKey, plainColumn, plainText);
        QStringList byAlt;
        QString altColumn;
        QString altText;
        pressOnPage(true, alt, byAlt, altColumn, altText);
        // Makes sure that the plain key did something, either a platform call or a change of
        // column. Otherwise two keys without effect would compare equal and prove nothing.
        QVERIFY(!byPlainKey.isEmpty() || plainColumn != u"1");
        QCOMPARE(byAlt, byPlainKey);
        QCOMPARE(altColumn, plainColumn);
        QCOMPARE(altText, plainText); // nothing typed
    }

    void zoom_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("percent");
        QTest::newRow("Ctrl++") << QStringList{u"Ctrl++"_qs} << 110;
        // On many keyboards the plus sign needs Shift, so the key with "=" has to enlarge without
        // it.
        QTest::newRow("Ctrl+= unshifted") << QStringList{u"Ctrl+="_qs} << 110;
        QTest::newRow("Ctrl+Shift++") << QStringList{u"Ctrl+Shift++"_qs} << 110;
        // The zoom goes through fixed sizes and not by a constant factor: 100, 110, 125.
        QTest::newRow("twice larger") << QStringList{u"Ctrl++"_qs, u"Ctrl++"_qs} << 125;
        QTest::newRow("smaller") << QStringList{u"Ctrl+-"_qs} << 90;
        QTest::newRow("back to the page's size") << QStringList{u"Ctrl++"_qs, u"Ctrl++"_qs, u"Ctrl+0"_qs} << 100;
        // Six steps down must arrive at 50 percent, and fourteen steps up in the next row at 400.
        QTest::newRow("smallest") << QStringList(6, u"Ctrl+-"_qs) << 50;
        QTest::newRow("largest") << QStringList(14, u"Ctrl++"_qs) << 400;
        QTest::newRow("larger then smaller") << QStringList{u"Ctrl++"_qs, u"Ctrl+-"_qs} << 100;
    }

    void zoom()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, percent);
        TestPublication publication;
        addPage(publication, QStringLiteral("03-02-1"), QStringLiteral("第一栏的正文"));
        ContentPageFixture fixture(publication);
        useTheKeyboard();
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        auto* textBox = page->findChild<PageTextBox*>(u"文本框"_qs);
        const QRect box = textBox->geometry();
        const QSize window = page->size();
        const QPalette colours = textBox->palette();
        fixture.test.log.clear();

        // The expected size is worked out from the page's own 14 points: 110 percent gives 15.4
        // and 125 percent 17.5. Sizes are fractional, so they are read with pointSizeF().
        pressKeys(page, keys);
        // The page's 14 points, scaled; the family, the colours and every place stay.
        QCOMPARE(textBox->font().pointSizeF(), 14.0 * percent / 100);
        QCOMPARE(textBox->font().family(), textBox->baseFont().family());
        // The base font keeps the unscaled size. Scaling it as well would make each zoom step
        // build on the one before.
        QCOMPARE(textBox->baseFont().pointSize(), 14);
        QCOMPARE(textBox->geometry(), box);
        QCOMPARE(page->size(), window);
        QCOMPARE(textBox->palette().color(QPalette::Text), colours.color(QPalette::Text));
        QCOMPARE(textBox->palette().color(QPalette::Base), colours.color(QPalette::Base));
        QCOMPARE(textBox->toPlainText(), u"第一栏的正文"_qs);
        QCOMPARE(fixture.test.log.calls, QStringList());
        // Larger text takes more room per line.
        QCOMPARE(QFontMetricsF(textBox->font()).lineSpacing() > QFontMetricsF(textBox->baseFont()).lineSpacing(),
                 percent > 100);
    }

    void zoomStaysForTheNextPageAndColumn()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        useTheKeyboard();
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        // Two steps reach 125 percent, and 14 x 1.25 = 17.5 points is then expected after a change
        // of column and again on a new page.
        pressKeys(page, {u"Ctrl++"_qs, u"Ctrl++"_qs});
        pressKeys(page, {u"3"_qs});
        auto* textBox = page->findChild<PageTextBox*>(u"文本框"_qs);
        QCOMPARE(textBox->font().pointSizeF(), 17.5);
        // The first page is destroyed before the next one opens, so the zoom must be kept
        // somewhere that outlives the page.
        page->destroyWindow();
        ContentWindow* next = fixture.open();
        QVERIFY(next);
        QCOMPARE(next->findChild<PageTextBox*>(u"文本框"_qs)->font().pointSizeF(), 17.5);
    }

    void zoomHasAnUpperBound()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        // At 150 points two steps give 150 x 1.25 = 187.5. The third would pass 200 and is held
        // there, although 400 percent has not been reached.
        fixture.test.state.bodyFontSize = QStringLiteral("150");
        useTheKeyboard();
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        pressKeys(page, {u"Ctrl++"_qs, u"Ctrl++"_qs, u"Ctrl++"_qs});
        QCOMPARE(page->findChild<PageTextBox*>(u"文本框"_qs)->font().pointSizeF(), 200.0);
    }

    void pageKeysScrollTheText()
    {
        TestPublication publication;
        QStringList lines;
        // 400 lines make the text far longer than the box, so two page steps down still have
        // somewhere to go.
        for (int n = 1; n <= 400; ++n)
            lines.append(QStringLiteral("第%1行").arg(n));
        addPage(publication, QStringLiteral("03-02-1"), lines.join(u'\n'));
        ContentPageFixture fixture(publication);
        useTheKeyboard();
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QScrollBar* scroll = page->findChild<PageTextBox*>(u"文本框"_qs)->verticalScrollBar();
        QCOMPARE(scroll->value(), 0);
        // How many lines a page turns depends on the fonts' line heights: the keys must go where the scroll
        // bar's own page steps go.
        const QList<std::pair<QString, QAbstractSlider::SliderAction>> steps{
            {u"PgDown"_qs, QAbstractSlider::SliderPageStepAdd},
            {u"PgDown"_qs, QAbstractSlider::SliderPageStepAdd},
            {u"PgUp"_qs, QAbstractSlider::SliderPageStepSub},
            {u"PgUp"_qs, QAbstractSlider::SliderPageStepSub},
            {u"PgUp"_qs, QAbstractSlider::SliderPageStepSub}};
        QList<int> pages;
        // The scroll bar's own page steps give the expected positions first. The bar is then set
        // back to 0 and the same steps are made with the keys.
        for (const auto& step : steps) {
            scroll->triggerAction(step.second);
            pages.append(scroll->value());
        }
        scroll->setValue(0);
        QCOMPARE_GT(pages[0], scroll->pageStep() / 2); // a page, not a line
        QCOMPARE_GT(pages[1], pages[0]);
        // Two steps down are followed by three up; the last one starts at the top already and has
        // to stay at 0.
        QCOMPARE(pages.last(), 0);
        QList<int> keyed;
        for (const auto& step : steps) {
            // Sent while a column button has the focus and not the text box, so the page has to
            // pass these keys on to the text.
            pressKeys(page, {step.first});
            keyed.append(scroll->value());
        }
        QCOMPARE(keyed, pages);
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
