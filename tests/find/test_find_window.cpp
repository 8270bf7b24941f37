/*
 * Drives the player as a reader would: screens are reached by clicks, the find window is opened by
 * key or context menu, and a hit is opened by key or double click. The shelf is written once,
 * while each test row gets a fresh player that starts at the main menu. The helpers find screens
 * among the application's top-level windows, so one player at a time may be alive. Much of the
 * work arrives through the event loop, so the tests wait with settle or the QTRY macros before
 * they look.
 */
#include "ContentWindow.h"
#include "FindShelf.h"
#include "FindWindow.h"
#include "KeyboardUse.h"
#include "MainMenuWindow.h"
#include "PageTextBox.h"
#include "PictureButton.h"
#include "ScreenReaderEvents.h"
#include "SpokenNotice.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// Lets every shown screen run its first activation and what it started.
void settle()
{
    // A screen that is visible but has not finished its first activation keeps the wait going;
    // with no screen shown it ends at once.
    QVERIFY(QTest::qWaitFor([] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* screen = qobject_cast<DesignWindow*>(window);
            if (screen && screen->isVisible() && !screen->firstActivationDone())
                return false;
        }
        return true;
    }));
    // Activation may leave work queued, so the event loop runs a little longer.
    QTest::qWait(10);
}

// While one screen replaces another, the old one can still be visible; isBeingDestroyed keeps it
// from being taken for the current one. Returns null when no screen is shown.
DesignWindow* shownScreen()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* screen = qobject_cast<DesignWindow*>(window);
        if (screen && screen->isVisible() && !screen->isBeingDestroyed())
            return screen;
    }
    return nullptr;
}

// Clicks a button of the current screen by its object name and returns when the screen that
// follows has settled, so calls can be put in a row. A hidden button fails the test instead of
// being clicked.
void click(const QString& button)
{
    DesignWindow* screen = shownScreen();
    QVERIFY(screen);
    auto* target = screen->findChild<PictureButton*>(button);
    QVERIFY2(target && target->isVisibleTo(screen), qPrintable(button));
    target->click();
    settle();
}

// The find window has a screen as its parent but is a window of its own, so it is looked for among
// the top-level windows. One that is hidden counts as closed.
FindWindow* findWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* find = qobject_cast<FindWindow*>(window);
        if (find && find->isVisible())
            return find;
    }
    return nullptr;
}

QString spokenName(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Types text into the field: Latin keys as keys, other characters as an input method commits them.
void type(QLineEdit* field, const QString& text)
{
    for (QChar c : text) {
        // The char form of keyClick cannot carry Chinese or full-width characters, so those are
        // inserted. A space is below 0x80 and goes as a key.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            field->insert(QString(c));
    }
}

// Types query in the find window and waits for the pages to be read and searched.
void search(FindWindow* find, const QString& query)
{
    auto* field = find->findChild<QLineEdit*>(u"查找内容"_qs);
    QVERIFY(field);
    // An earlier query would otherwise stay in front of the new one. The wait below ends at once
    // if the pages have been read before.
    field->clear();
    type(field, query);
    QTRY_VERIFY(!find->countText().startsWith(u"正在读取"_qs));
}

// Null while the current screen is not a page, so callers can poll it during the change of
// screens.
PageTextBox* pageText()
{
    DesignWindow* screen = shownScreen();
    return screen ? screen->findChild<PageTextBox*>(u"文本框"_qs) : nullptr;
}

} // namespace

class TestFindWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Turned on here because no screen reader is running that would do it, and the tests ask
        // for spoken names.
        QAccessible::setActive(true);
        KeyboardUse::watch();
        writeShelf(m_shelf);
        // A code on the sub-menu's and on the page's road, which a result opened must raise as a click does.
        m_shelf.remove(u"子目录/子目录退出"_qs);
        m_shelf.remove(u"内容页/停止按钮"_qs);
        // The start file written by writeShelf still has the two entries just removed, so it is
        // written again before a player loads it.
        m_shelf.writeStartSml();
    }

    // Runs before each data row, and openingAHitIsTheReadersRoad calls it once more for its second
    // player. The player has to exist first, since the start window is loaded into its context.
    void init()
    {
        m_player = std::make_unique<TestPlatform>(m_shelf.path());
        QVERIFY(loadStartWindow(m_player->context));
        settle();
    }

    void cleanup() { m_player.reset(); }

    void keysOpenItAndEscapeGoesBack_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("screen");
        // The page column is the way there: empty stays on the main menu, "1" clicks main entry 1,
        // and "1-2" clicks sub entry 2 after it.
        QTest::newRow("main menu, Ctrl+F") << QString() << u"Ctrl+F"_qs << u"MainMenuWindow"_qs;
        QTest::newRow("main menu, F3") << QString() << u"F3"_qs << u"MainMenuWindow"_qs;
        QTest::newRow("sub-menu") << u"1"_qs << u"Ctrl+F"_qs << u"SubMenuWindow"_qs;
        QTest::newRow("page") << u"1-2"_qs << u"F3"_qs << u"ContentWindow"_qs;
    }

    void keysOpenItAndEscapeGoesBack()
    {
        QFETCH(QString, page);
        QFETCH(QString, key);
        QFETCH(QString, screen);
        if (!page.isEmpty()) {
            const QStringList entries = page.split(u'-');
            click(u"主目录"_qs + entries[0]);
            if (entries.size() > 1)
                click(u"子目录"_qs + entries[1]);
        }
        // Kept as a pointer, so that the check after Escape asks for this very window and not a
        // new one of the same kind.
        DesignWindow* before = shownScreen();
        QCOMPARE(before->objectName(), screen);
        const QString state = m_player->state.currentMainNo + m_player->state.currentSubNo;
        // What the way here logged is dropped; opening and closing the find window must add
        // nothing.
        m_player->log.clear();

        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        // The key goes to the control with the focus, as a real one would, and to the screen
        // itself when there is none.
        QTest::keyClick(before->focusWidget() ? before->focusWidget() : before, combination.key(),
                        combination.keyboardModifiers());
        FindWindow* find = findWindow();
        QVERIFY(find);
        QCOMPARE(find->parentWidget(), before);
        QTRY_COMPARE(QApplication::focusWidget(), find->findChild<QLineEdit*>(u"查找内容"_qs));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!findWindow());
        QCOMPARE(shownScreen(), before);
        QCOMPARE(m_player->state.currentMainNo + m_player->state.currentSubNo, state);
        QCOMPARE(m_player->log.calls, QStringList());
    }

    void rightClickOnTheBackground()
    {
        MainMenuWindow* mainMenu = qobject_cast<MainMenuWindow*>(shownScreen());
        QVERIFY(mainMenu);
        // On a button nothing is offered: the design's controls keep their clicks.
        const QPoint onEntry = mainMenu->entry(1)->geometry().center();
        QContextMenuEvent onButton(QContextMenuEvent::Mouse, onEntry, mainMenu->mapToGlobal(onEntry));
        QApplication::sendEvent(mainMenu->entry(1), &onButton);
        QVERIFY(!mainMenu->findChild<QMenu*>());

        const QPoint background(780, 20);
        // Makes sure that the point really is bare background, or the event below would prove
        // nothing.
        QVERIFY(!mainMenu->childAt(background));
        QContextMenuEvent onBackground(QContextMenuEvent::Mouse, background, mainMenu->mapToGlobal(background));
        // sendEvent has to return before the action is triggered, so the menu must be opened
        // without blocking; a menu run with exec would hang the test here.
        QApplication::sendEvent(mainMenu, &onBackground);
        auto* menu = mainMenu->findChild<QMenu*>();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), u"查找…"_qs);
        menu->actions().first()->trigger();
        QVERIFY(findWindow());
    }

    void resultsAsYouTypeAndTheirNames()
    {
        QTest::keyClick(shownScreen(), Qt::Key_F, Qt::ControlModifier);
        FindWindow* find = findWindow();
        QVERIFY(find);
        auto* field = find->findChild<QLineEdit*>(u"查找内容"_qs);
        auto* results = find->findChild<QListWidget*>(u"查找结果"_qs);
        QCOMPARE(spokenName(find), u"查找"_qs);
        QCOMPARE(spokenName(field), u"查找内容"_qs);
        QCOMPARE(spokenName(results), u"查找结果"_qs);

        // One Latin letter waits for a second; one Chinese character is enough.
        type(field, u"q"_qs);
        QCOMPARE(results->count(), 0);
        QCOMPARE(find->countText(), QString());
        // search clears the "q" first. 明 stands twice on the shelf, both times on page 01-01-1.
        search(find, u"明"_qs);
        QCOMPARE(find->countText(), u"找到 2 处；2 页无法打开"_qs);
        QCOMPARE(results->count(), 2);
        QCOMPARE(results->item(0)->text(), u"第一章 › 1 › 栏目 1：静夜思 床前【明】月光，疑是地上霜。 举头望明月。"_qs);
        // The count is said to a screen reader, wherever the focus is.
        auto* notice = find->findChild<SpokenNotice*>();
        QVERIFY(notice);
        QTRY_COMPARE(notice->text(), find->countText());

        // Typed without clearing, so the query becomes 明日, which no page has. The pages are in
        // memory by now, so the result is there without waiting.
        type(field, u"日"_qs);
        QCOMPARE(results->count(), 0);
        QCOMPARE(find->countText(), u"没有找到；2 页无法打开"_qs);
        QTRY_COMPARE(notice->text(), find->countText());
    }

    // The pages are read on a worker thread: the window answers meanwhile, and may be gone when they are read.
    void escapeWhileThePagesAreRead()
    {
        QTest::keyClick(shownScreen(), Qt::Key_F, Qt::ControlModifier);
        FindWindow* find = findWindow();
        auto* field = find->findChild<QLineEdit*>(u"查找内容"_qs);
        type(field, u"明"_qs);
        QCOMPARE(find->countText(), u"正在读取页面…"_qs);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!findWindow());
        // The reading belongs to the player's context and not to the window, so it must finish
        // after the window is closed. The pointer is tested first because it can still be null.
        QTRY_VERIFY(m_player->context.search && m_player->context.search->isReady());
        QCOMPARE(m_player->context.search->index().pageCount(), 4);
        QVERIFY(qobject_cast<MainMenuWindow*>(shownScreen()));
    }

    void doubleClickOpensAHit()
    {
        QTest::keyClick(shownScreen(), Qt::Key_F3);
        FindWindow* find = findWindow();
        search(find, u"雨声"_qs);
        auto* results = find->findChild<QListWidget*>(u"查找结果"_qs);
        QCOMPARE(results->count(), 1);
        // The rectangle is in the coordinates of the viewport, which is why the events go there
        // and not to the list.
        const QRect item = results->visualItemRect(results->item(0));
        // As a platform delivers a double click: press, release, then the second press as a double click.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            // A release reports the buttons still held, which is none; press and double click
            // report the left one.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, item.center(), results->viewport()->mapToGlobal(item.center()), Qt::LeftButton,
                              held, Qt::NoModifier);
            QApplication::sendEvent(results->viewport(), &event);
        }
        QTRY_VERIFY(pageText() && pageText()->textCursor().hasSelection());
        QCOMPARE(m_player->state.currentMainNo + m_player->state.currentSubNo, u"0102"_qs);
    }

    void downUpAndEnterChooseAHit()
    {
        QTest::keyClick(shownScreen(), Qt::Key_F, Qt::ControlModifier);
        FindWindow* find = findWindow();
        search(find, u"明月"_qs);
        auto* results = find->findChild<QListWidget*>(u"查找结果"_qs);
        // Down in the query field moves the focus into the list, onto its first row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), results);
        QCOMPARE(results->currentRow(), 0);
        QTest::keyClick(results, Qt::Key_Down);
        QCOMPARE(results->currentRow(), 1);
        QTest::keyClick(results, Qt::Key_Up);
        // The first Up goes from row 1 to row 0. The second finds no row above and gives the focus
        // back to the query field.
        QTest::keyClick(results, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), find->findChild<QLineEdit*>(u"查找内容"_qs));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(results, Qt::Key_Down);
        QTest::keyClick(results, Qt::Key_Return);

        QTRY_VERIFY(pageText());
        QTRY_VERIFY(pageText()->textCursor().hasSelection());
        const QString text = pageText()->document()->toPlainText();
        // 明月 is on this page twice, so the start of the selection shows which hit was opened. With
        // a line break counted as one character the two are at 6 and 20, and row 1 has to select
        // the latter.
        QCOMPARE(pageText()->textCursor().selectionStart(), text.lastIndexOf(u"明月"_qs));
        QCOMPARE(pageText()->textCursor().selectedText(), u"明月"_qs);
        QCOMPARE(QApplication::focusWidget(), pageText());
    }

    // A screen reader stays on the control of the last focus event: after the list's own comes the hit's.
    void theHitIsToldWhenTheListTakesTheFocus()
    {
        QTest::keyClick(shownScreen(), Qt::Key_F, Qt::ControlModifier);
        FindWindow* find = findWindow();
        search(find, u"明月"_qs);
        auto* results = find->findChild<QListWidget*>(u"查找结果"_qs);
        QCOMPARE(results->count(), 2);
        // Qt's own focus events go out only to a listening screen reader; the program's are heard here. Each is
        // sent with the list focused, so that it comes after the list's own.
        static QList<std::pair<QObject*, int>> focus;
        focus.clear();
        ScreenReaderEvents::setListener([](QAccessibleEvent* event) {
            auto* list = qobject_cast<QWidget*>(event->object());
            if (event->type() == QAccessible::Focus && list && list->hasFocus())
                focus.append({event->object(), event->child()});
        });
        // A failed check returns early, and the listener must not stay set for the tests that
        // follow.
        const auto restore = qScopeGuard([] { ScreenReaderEvents::setListener(nullptr); });
        const auto lastFocus = [] { return focus.isEmpty() ? std::pair<QObject*, int>() : focus.last(); };
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(results);
        // A focus event names a row by its child index in the list's accessible interface, which
        // need not equal the row number, so the index is asked for.
        const auto hitChild = [list](int row) { return list->indexOfChild(list->tableInterface()->cellAt(row, 0)); };

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(lastFocus(), std::make_pair(static_cast<QObject*>(results), hitChild(0)));
        // Down in the list is Qt's own; back to the query and into the list again, where the hit is current
        // already, and by Tab.
        QTest::keyClick(results, Qt::Key_Down);
        QTest::keyClick(results, Qt::Key_Up);
        QTest::keyClick(results, Qt::Key_Up);
        // Row 0 was told before; without clearing, that old event would pass for the new one.
        focus.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(lastFocus(), std::make_pair(static_cast<QObject*>(results), hitChild(0)));
        QTest::keyClick(results, Qt::Key_Down);
        // Leaves the list with row 1 current. Coming back by Tab keeps that row, so the event
        // expected is for row 1 and not row 0.
        QTest::keyClick(results, Qt::Key_Tab, Qt::ShiftModifier);
        focus.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(lastFocus(), std::make_pair(static_cast<QObject*>(results), hitChild(1)));
    }

    // A hit opened from the find window takes the road of the reader's clicks: the same screens one after the
    // other, the same codes, the same music, and the page's return goes back to that entry's sub-menu.
    void openingAHitIsTheReadersRoad_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("selected");

        // Two hits match; opening without choosing takes the first, "Quick", so that is the
        // selection expected, with its capital.
        QTest::newRow("main menu to a page")
            << QString() << u"quick"_qs << QStringList{u"主目录1"_qs, u"子目录1"_qs, u"栏目2"_qs} << u"2"_qs
            << u"Quick"_qs;
        QTest::newRow("page to another entry's page")
            << u"1-2"_qs << u"abc"_qs
            << QStringList{u"内容页返回按钮"_qs, u"子目录返回按钮"_qs, u"主目录2"_qs, u"子目录1"_qs} << u"1"_qs
            << u"ＡＢＣ"_qs;
        // QTextCursor returns a line break within a selection as U+2029, hence that character in
        // the expected text.
        QTest::newRow("page to the same entry's other page")
            << u"1-1"_qs << u"风雨声"_qs << QStringList{u"内容页返回按钮"_qs, u"子目录2"_qs} << u"1"_qs
            << u"风\u2029雨声"_qs;
        // The page is already open, so the road is a single click on the column and the screen
        // must not be left.
        QTest::newRow("the same page, another column")
            << u"1-1"_qs << u"QUICK END"_qs << QStringList{u"栏目2"_qs} << u"2"_qs << u"quick end"_qs;
        QTest::newRow("sub-menu to a page") << u"1"_qs << u"月"_qs << QStringList{u"子目录1"_qs} << u"1"_qs << u"月"_qs;
    }

    void openingAHitIsTheReadersRoad()
    {
        QFETCH(QString, from);
        QFETCH(QString, query);
        QFETCH(QStringList, clicks);
        QFETCH(QString, column);
        QFETCH(QString, selected);

        // The reader's own clicks, on a player of their own.
        const auto goFrom = [&from] {
            if (from.isEmpty())
                return;
            const QStringList entries = from.split(u'-');
            click(u"主目录"_qs + entries[0]);
            if (entries.size() > 1)
                click(u"子目录"_qs + entries[1]);
        };
        goFrom();
        // The way to the starting screen is the same for both players and not what is compared, so
        // logging starts after it.
        m_player->log.clear();
        m_player->messages.messages.clear();
        for (const QString& button : std::as_const(clicks))
            click(button);
        const QStringList clicked = m_player->log.calls;
        const QString clickedState =
            m_player->state.currentMainNo + m_player->state.currentSubNo + m_player->state.currentColumnNo;
        // Guards against comparing two silent runs: a row that clicks 子目录1 must have raised at
        // least one code. The other rows pass without one.
        QVERIFY(!m_player->messages.codes().isEmpty() || !clicks.contains(u"子目录1"_qs));
        // init would build the new player before letting go of the old one, whose windows the
        // helpers could then find. The log and the state are copied out above for the same reason.
        m_player.reset();

        init();
        goFrom();
        m_player->log.clear();
        QTest::keyClick(shownScreen(), Qt::Key_F3);
        FindWindow* find = findWindow();
        QVERIFY(find);
        search(find, query);
        // The focus is still in the query field, where Return opens the first hit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!findWindow());
        QTRY_VERIFY(pageText() && pageText()->textCursor().hasSelection());
        // The selection can be there before the last queued work has run, and its calls belong in
        // the log compared below.
        settle();

        QCOMPARE(m_player->log.calls, clicked);
        QCOMPARE(m_player->state.currentMainNo + m_player->state.currentSubNo + m_player->state.currentColumnNo,
                 clickedState);
        QCOMPARE(m_player->state.currentColumnNo, column);
        QCOMPARE(pageText()->textCursor().selectedText(), selected);

        // Escape is the page's return, back to the sub-menu of the entry found.
        const QString main = m_player->state.currentMainNo;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        QVERIFY(qobject_cast<SubMenuWindow*>(shownScreen()));
        QCOMPARE(m_player->state.currentMainNo, main);
    }

private:
    // Declared before the player so that it is destroyed after it: the player runs from this
    // folder.
    TestPublication m_shelf;
    std::unique_ptr<TestPlatform> m_player;
};

QTEST_MAIN(TestFindWindow)
#include "test_find_window.moc"
