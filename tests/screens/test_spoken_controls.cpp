/*
 * Checks what a screen reader is told about the real screens: names, roles, states, values and the
 * changes spoken aloud. The tests write a publication, open a window from it directly or through a
 * fixture, and then question its controls through Qt's accessibility interfaces, found by object
 * name. Changes to the publication have to come before the window is opened. Where a control is
 * operated, the results are compared with the recorded log of sound and process calls or with the
 * window's own state. The custom interfaces are installed once, before the first test.
 */
#include "ContentPageFixture.h"
#include "MainMenuWindow.h"
#include "OutroWindow.h"
#include "PageFiles.h"
#include "PictureButton.h"
#include "ScreenReaderEvents.h"
#include "SpokenInterfaces.h"
#include "SpokenNotice.h"
#include "StartSequence.h"
#include "SubMenuFixture.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// The interface belongs to Qt's own cache, so callers must not delete it. Null stands for a
// missing control as well as for one without an interface, and most callers use the result
// unchecked.
QAccessibleInterface* spoken(QObject* control)
{
    return control ? QAccessible::queryAccessibleInterface(control) : nullptr;
}

QString spokenName(QObject* control)
{
    QAccessibleInterface* face = spoken(control);
    return face ? face->text(QAccessible::Name) : u"<none>"_qs;
}

// Null when the window has no such picture button among its descendants; text boxes and labels
// have to be found as QWidget instead.
PictureButton* button(QWidget* window, const QString& name)
{
    return window->findChild<PictureButton*>(name);
}

// The value changes the program tells a screen reader, control and value.
QList<std::pair<QObject*, double>> toldValues;

// Installed as a plain function pointer, so it cannot capture anything and writes to the shared
// list above. The cast is valid only after the type check, since other events are not value change
// events.
void recordValueChange(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ValueChanged)
        toldValues.append({event->object(), static_cast<QAccessibleValueChangeEvent*>(event)->value().toDouble()});
}

// Gives -1 for a control without a value, which lies outside the 0 to 100 of a slider and so
// cannot be mistaken for a position. The knob itself must exist.
double sliderValue(QWidget* window, const QString& knob)
{
    QAccessibleValueInterface* value = spoken(button(window, knob))->valueInterface();
    return value ? value->currentValue().toDouble() : -1;
}

// The names a listener hears, with the role of each control; the windows are the real screens.
enum class Screen { MainMenu, SubMenu, ContentPage };

} // namespace

// Test columns travel as QVariant, which needs these types declared to the meta-type system. The
// macro has to stand at global scope, after the enum and before the first addColumn or QFETCH that
// names the type.
Q_DECLARE_METATYPE(Screen)
Q_DECLARE_METATYPE(QAccessible::Role)

class TestSpokenControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before all other test functions. Qt keeps the interface it first made for an object, so
    // the custom ones have to be in place before any control is asked.
    void initTestCase() { installSpokenInterfaces(); }

    // An empty control name means the window itself. The numbered entries are heard with a space
    // before the number, although their object names have none.
    void namesAndRoles_data()
    {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        // Keeps the order of the four values in one place; it must match the order of the columns
        // added above.
        const auto row = [](const char* tag, Screen screen, const QString& control, const QString& name,
                            QAccessible::Role role) { QTest::newRow(tag) << screen << control << name << role; };
        row("main window", Screen::MainMenu, {}, u"主目录"_qs, QAccessible::Window);
        row("main entry 1", Screen::MainMenu, u"主目录1"_qs, u"目录 1"_qs, QAccessible::Button);
        row("main entry 10", Screen::MainMenu, u"主目录10"_qs, u"目录 10"_qs, QAccessible::Button);
        row("online service", Screen::MainMenu, u"在线服务按钮"_qs, u"在线服务"_qs, QAccessible::Button);
        row("main exit", Screen::MainMenu, u"退出按钮"_qs, u"退出"_qs, QAccessible::Button);
        row("sub window", Screen::SubMenu, {}, u"子目录"_qs, QAccessible::Window);
        row("sub entry 3", Screen::SubMenu, u"子目录3"_qs, u"目录 3"_qs, QAccessible::Button);
        row("sub return", Screen::SubMenu, u"子目录返回按钮"_qs, u"返回"_qs, QAccessible::Button);
        row("sub exit", Screen::SubMenu, u"子目录退出按钮"_qs, u"退出"_qs, QAccessible::Button);
        row("page window", Screen::ContentPage, {}, u"内容页"_qs, QAccessible::Window);
        row("column 1", Screen::ContentPage, u"栏目1"_qs, u"栏目 1"_qs, QAccessible::Button);
        row("column 4", Screen::ContentPage, u"栏目4"_qs, u"栏目 4"_qs, QAccessible::Button);
        row("run", Screen::ContentPage, u"运行按钮"_qs, u"运行"_qs, QAccessible::Button);
        row("page return", Screen::ContentPage, u"内容页返回按钮"_qs, u"返回"_qs, QAccessible::Button);
        row("page exit", Screen::ContentPage, u"内容页退出按钮"_qs, u"退出"_qs, QAccessible::Button);
        // The button is named by what a press would do, not by the present state: music is
        // playing, so it says 暂停.
        row("play while playing", Screen::ContentPage, u"播放按钮"_qs, u"暂停"_qs, QAccessible::Button);
        row("stop", Screen::ContentPage, u"停止按钮"_qs, u"停止"_qs, QAccessible::Button);
        row("mute", Screen::ContentPage, u"静音按钮"_qs, u"静音"_qs, QAccessible::CheckBox);
        row("progress knob", Screen::ContentPage, u"播放进度调节"_qs, u"播放进度"_qs, QAccessible::Slider);
        row("volume knob", Screen::ContentPage, u"音量调节"_qs, u"音量"_qs, QAccessible::Slider);
        // A track shares its knob's name but is a mere graphic; only the knob is a slider.
        row("progress track", Screen::ContentPage, u"播放进度底图"_qs, u"播放进度"_qs, QAccessible::Graphic);
        row("volume track", Screen::ContentPage, u"音量底图"_qs, u"音量"_qs, QAccessible::Graphic);
        row("page text", Screen::ContentPage, u"文本框"_qs, u"正文，栏目 1"_qs, QAccessible::EditableText);
        row("status", Screen::ContentPage, u"标签1"_qs, u"正在播放..."_qs, QAccessible::StatusBar);
    }

    // Builds just the one fixture the row needs. The holders are declared after the publication,
    // so they are destroyed before it and never outlive its files.
    void namesAndRoles()
    {
        QFETCH(Screen, screen);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        TestPublication publication;
        QWidget* window = nullptr;
        std::unique_ptr<TestPlatform> own;
        std::unique_ptr<SubMenuFixture> subMenu;
        std::unique_ptr<ContentPageFixture> page;
        switch (screen) {
        case Screen::MainMenu:
            publication.writeStartSml();
            own = std::make_unique<TestPlatform>(publication.path());
            window = loadStartWindow(own->context);
            break;
        case Screen::SubMenu:
            subMenu = std::make_unique<SubMenuFixture>(publication);
            window = subMenu->open();
            break;
        case Screen::ContentPage:
            page = std::make_unique<ContentPageFixture>(publication);
            window = page->open();
            // A progress report puts the page into its playing state before the status row reads
            // 正在播放... from it. Without a window the report is skipped, and the check after the
            // switch fails the test.
            if (window)
                page->test.media.report(10);
            break;
        }
        QVERIFY(window);
        QObject* target = control.isEmpty() ? window : window->findChild<QWidget*>(control);
        QVERIFY(target);
        QCOMPARE(spokenName(target), name);
        QCOMPARE(spoken(target)->role(), role);
    }

    // The node's text is trimmed before use. When nothing is left, or there was no text, the name
    // falls back to 目录 and the entry's number.
    void mainEntryTakesItsTitleFromItsNode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("title") << u"  唐诗三百首\n"_qs << u"唐诗三百首"_qs;
        QTest::newRow("blank") << u" \n "_qs << u"目录 2"_qs;
        QTest::newRow("none") << QString() << u"目录 2"_qs;
    }

    void mainEntryTakesItsTitleFromItsNode()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        TestPublication publication;
        // The text has to be set before start.sml is written, because the window is loaded from
        // the written publication.
        publication.setText(QStringLiteral("主目录/主目录2"), text);
        publication.writeStartSml();
        TestPlatform test(publication.path());
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        QCOMPARE(spokenName(mainMenu->entry(2)), name);
        // The neighbouring entry keeps its numbered name, so a title stays with its own node.
        QCOMPARE(spokenName(mainMenu->entry(3)), u"目录 3"_qs);
        // The title changes what is heard, never where the entry stands or what is reported.
        QCOMPARE(mainMenu->entry(2)->geometry(), QRect(60, 110, 290, 41));
        QVERIFY(test.messages.messages.isEmpty());
    }

    // "element" is where the title is written and "control" is where it is heard. They differ in
    // the last row: the page opens on column 1, so that column's title becomes part of the text
    // box's name.
    void controlsTakeTheirTitlesFromTheirElements_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("column 2") << u"内容页/栏目2"_qs << u" 注释\n"_qs << u"栏目2"_qs << u"注释"_qs;
        QTest::newRow("column 2 blank") << u"内容页/栏目2"_qs << u"  "_qs << u"栏目2"_qs << u"栏目 2"_qs;
        QTest::newRow("run") << u"内容页/运行按钮"_qs << u"拓展阅读"_qs << u"运行按钮"_qs << u"拓展阅读"_qs;
        QTest::newRow("column 1, heard in the text's name")
            << u"内容页/栏目1"_qs << u"原文"_qs << u"文本框"_qs << u"正文，原文"_qs;
    }

    // The position is always checked on column 2, including the rows that give their title to
    // another element, so a title must not move it either way.
    void controlsTakeTheirTitlesFromTheirElements()
    {
        QFETCH(QString, element);
        QFETCH(QString, text);
        QFETCH(QString, control);
        QFETCH(QString, name);
        TestPublication publication;
        publication.setText(element, text);
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QCOMPARE(spokenName(page->findChild<QWidget*>(control)), name);
        // The title changes what is heard, never where the control stands or what is reported.
        QCOMPARE(page->findChild<QWidget*>(u"栏目2"_qs)->geometry(), QRect(690, 140, 100, 40));
        QVERIFY(fixture.test.messages.messages.isEmpty());
    }

    // The name follows the column being shown. Clicking column 3 turns the ending of the name from
    // column 1's into 栏目 3 without the box itself being replaced.
    void pageTextIsNamedByItsColumn()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QWidget* text = page->findChild<QWidget*>(u"文本框"_qs);
        QTest::mouseClick(button(page, u"栏目3"_qs), Qt::LeftButton);
        QCOMPARE(spokenName(text), u"正文，栏目 3"_qs);
        // The reader may still type into it.
        QAccessibleInterface* face = spoken(text);
        // Both states are needed: the box must be announced as a field that can be typed in, and
        // as one with several lines.
        QVERIFY(face->state().editable && face->state().multiLine);
        QAccessibleEditableTextInterface* editable = face->editableTextInterface();
        QVERIFY(editable);
        // Inserts two characters at the very start through the accessibility interface and reads
        // positions 0 to 2 back, so the typing must really reach the text.
        editable->insertText(0, u"读者"_qs);
        QCOMPARE(face->textInterface()->text(0, 2), u"读者"_qs);
    }

    // Reviewing the screen reads the drawn lines top to bottom: every line is reported below the one before
    // it, inside the box, and the text of each line is what the box draws on it.
    void pageTextLinesAreWhereTheyAreDrawn()
    {
        TestPublication publication;
        QString text;
        // A paragraph is 3 + 120 + 1 = 124 characters: its heading such as 第1段, the filling, and
        // the line end. Four of them make 496. The filling never contains 第, so that character
        // marks the beginning of a paragraph in the loop below.
        for (int paragraph = 1; paragraph <= 4; ++paragraph)
            text += QStringLiteral("第%1段").arg(paragraph) + QString(120, u'字') + u'\n';
        addPage(publication, u"03-02-1"_qs, text);
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        auto* box = page->findChild<QPlainTextEdit*>(u"文本框"_qs);
        QAccessibleTextInterface* face = spoken(box)->textInterface();
        QVERIFY(face);
        // The line ends count as characters too, the last one included, so positions in the box
        // agree with positions in the string.
        QCOMPARE(face->characterCount(), int(text.size()));
        // The accessibility interface reports rectangles in screen coordinates, so the visible
        // area has to be mapped to the screen before the two are compared.
        const QRect view(box->viewport()->mapToGlobal(QPoint()), box->viewport()->size());

        // The offset goes from one drawn line to the next. Starting lastTop at -1 lets a first
        // line at the top edge of the screen, with top 0, still count as lower than the one
        // before.
        int offset = 0;
        int lastTop = -1;
        int lines = 0;
        QStringList paragraphStarts;
        while (offset < face->characterCount()) {
            int start = -1;
            int end = -1;
            const QString line = face->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            // A line must begin exactly where the last one ended, so no character is skipped or
            // read twice. The next check, end beyond start, also keeps the loop from standing
            // still.
            QCOMPARE(start, offset);
            QVERIFY(end > start);
            const QRect place = face->characterRect(start);
            if (!view.intersects(place))
                break; // scrolled out of view
            QVERIFY2(place.top() > lastTop, qPrintable(u"line at %1 drawn at %2"_qs.arg(start).arg(place.top())));
            lastTop = place.top();
            // Asks the opposite question: the point in the middle of the line's first character
            // has to lead back to that same character.
            QCOMPARE(face->offsetAtPoint(place.center()), start);
            if (line.startsWith(u'第'))
                paragraphStarts.append(line.left(3));
            offset = end;
            ++lines;
        }
        // Each paragraph wraps to more than one line.
        QVERIFY2(lines > paragraphStarts.size(), qPrintable(QString::number(lines)));
        QVERIFY(paragraphStarts.size() >= 2);
        QCOMPARE(paragraphStarts.mid(0, 2), QStringList({u"第1段"_qs, u"第2段"_qs}));
    }

    // What the reader hears at once, wherever the focus is, after keys or clicks on the page.
    void changesAreSaid_data()
    {
        // An empty focus leaves it where the page put it. A key is "click " with a button's name,
        // "Media Play", or a key name that QKeySequence can read. A knob's name between percent
        // signs in the expected text is later replaced by the value that knob has reached.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("said");
        QTest::newRow("pause by click") << QString() << QStringList{u"click 播放按钮"_qs} << u"暂停播放..."_qs;
        QTest::newRow("stop by click") << QString() << QStringList{u"click 停止按钮"_qs} << u"等待播放..."_qs;
        QTest::newRow("pause by the media key") << QString() << QStringList{u"Media Play"_qs} << u"暂停播放..."_qs;
        QTest::newRow("M mutes") << u"栏目1"_qs << QStringList{u"M"_qs} << u"静音：开"_qs;
        // Only the second text is expected: what the later key says takes the place of the earlier
        // one.
        QTest::newRow("M twice") << u"栏目1"_qs << QStringList{u"M"_qs, u"M"_qs} << u"静音：关"_qs;
        // The step's size is left open here. If the knob ends at 44, the expected text becomes 音量
        // 44%.
        QTest::newRow("volume step") << u"栏目1"_qs << QStringList{u"Up"_qs} << u"音量 %音量调节%"_qs;
        QTest::newRow("progress step") << u"栏目1"_qs << QStringList{u"Right"_qs} << u"播放进度 %播放进度调节%"_qs;
        // Enter on a column keeps the focus there: which text now shows is said.
        QTest::newRow("Enter on a column") << u"栏目2"_qs << QStringList{u"Return"_qs} << u"正文，栏目 2"_qs;
        // On the play button itself its new name is said after the status.
        QTest::newRow("focused play button") << u"播放按钮"_qs << QStringList{u"Space"_qs} << u"暂停播放... 播放"_qs;
    }

    // The notice is read after the last key, so the expected text is what that key's turn left
    // behind. Texts said within one turn stand together, separated by a space, as the row with the
    // focused play button shows.
    void changesAreSaid()
    {
        QFETCH(QString, focus);
        QFETCH(QStringList, keys);
        QFETCH(QString, said);
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        fixture.test.media.report(10);
        QTest::qWait(0); // what the music's start said
        // A widget has keyboard focus only in an active window, so the activation has to be
        // complete before setFocus can be checked.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
        if (!focus.isEmpty()) {
            auto* control = page->findChild<QWidget*>(focus);
            control->setFocus();
            QVERIFY(control->hasFocus());
        }
        for (const QString& key : keys) {
            if (key.startsWith(u"click "))
                QTest::mouseClick(button(page, key.mid(6)), Qt::LeftButton);
            else if (key == u"Media Play") {
                // A key without a character, which QTest does not type.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier);
                // sendEvent delivers at once and does not take ownership, so an event on the stack
                // is fine. It goes to the page itself, whichever control has the focus.
                QApplication::sendEvent(page, &press);
            } else
                QTest::keyClick(QApplication::focusWidget(), QKeySequence::fromString(key)[0].key());
            QTest::qWait(0); // each key said in its own turn, as the reader types them
        }
        // Done after the keys, since the knobs reach their final values only then. The value is
        // rounded to a whole percent, as it is spoken.
        for (const QString& knob : {u"音量调节"_qs, u"播放进度调节"_qs})
            said.replace(u'%' + knob + u'%', QString::number(qRound(sliderValue(page, knob))) + u'%');
        auto* notice = page->findChild<SpokenNotice*>();
        QVERIFY(notice);
        // The same sentence must be the widget's text and its accessible name. It must also count
        // as a visible notification, or a reader could pass over it.
        QCOMPARE(notice->text(), said);
        QCOMPARE(spokenName(notice), said);
        QCOMPARE(spoken(notice)->role(), QAccessible::Notification);
        QVERIFY(!spoken(notice)->state().invisible);
    }

    // Walks through playing, paused, playing, stopped and playing again. Paused is tag 2 and
    // stopped is tag 3, but both are heard as 播放, since in either state a press would start the
    // music.
    void playNameFollowsThePlayState()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        PictureButton* play = button(page, u"播放按钮"_qs);
        QCOMPARE(spokenName(play), u"暂停"_qs);
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(play->tag(), u"2"_qs);
        QCOMPARE(spokenName(play), u"播放"_qs);
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(spokenName(play), u"暂停"_qs);
        QTest::mouseClick(button(page, u"停止按钮"_qs), Qt::LeftButton);
        QCOMPARE(play->tag(), u"3"_qs);
        QCOMPARE(spokenName(play), u"播放"_qs);
        // A column starts its music again: playing, so the button pauses.
        QTest::mouseClick(button(page, u"栏目2"_qs), Qt::LeftButton);
        QCOMPARE(spokenName(play), u"暂停"_qs);
    }

    // The button's own state is the reverse of what is heard: it is checked while the sound is on,
    // but a reader has to hear "checked" when 静音 is in force. The interface must turn the value
    // round, before and after the click.
    void muteSoundsPressedWhileTheSoundIsOff()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        PictureButton* mute = button(page, u"静音按钮"_qs);
        QAccessibleInterface* face = spoken(mute);
        QVERIFY(face->state().checkable);
        QVERIFY(mute->isChecked());
        QVERIFY(!face->state().checked);
        fixture.test.log.clear();
        QTest::mouseClick(mute, Qt::LeftButton);
        // Muting opens the volume control, switches it and closes it again. The log was cleared
        // just before, so these three calls belong to this click alone.
        QCOMPARE(fixture.test.log.calls, QStringList({u"volumeOpen 4"_qs, u"volumeMute on"_qs, u"volumeClose 2"_qs}));
        QVERIFY(face->state().checked);
    }

    // A screen reader's press is the mouse's click: the same handler, the same calls in the same order.
    void pressActionIsTheClick_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("column 3") << u"栏目3"_qs;
        QTest::newRow("play") << u"播放按钮"_qs;
        QTest::newRow("stop") << u"停止按钮"_qs;
        QTest::newRow("mute") << u"静音按钮"_qs;
        QTest::newRow("run") << u"运行按钮"_qs;
        QTest::newRow("return") << u"内容页返回按钮"_qs;
    }

    // Plays the same press twice, each time on a fresh publication and page so that the first run
    // cannot affect the second, and compares the two logs of calls.
    void pressActionIsTheClick()
    {
        QFETCH(QString, control);
        QStringList byMouse;
        QStringList byReader;
        for (bool reader : {false, true}) {
            TestPublication publication;
            ContentPageFixture fixture(publication);
            ContentWindow* page = fixture.open();
            QVERIFY(page);
            PictureButton* pressed = button(page, control);
            fixture.test.log.clear();
            if (reader) {
                QAccessibleActionInterface* actions = spoken(pressed)->actionInterface();
                QVERIFY(actions);
                // Checkable buttons offer the toggle action in place of the press action, so the
                // mute button has to be asked for the other one.
                const QString action = pressed->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                              : QAccessibleActionInterface::pressAction();
                QVERIFY(actions->actionNames().contains(action));
                actions->doAction(action);
            } else {
                QTest::mouseClick(pressed, Qt::LeftButton);
            }
            // Lets work that the press has put off to the event loop finish before the log is
            // copied.
            QTest::qWait(10);
            QStringList& calls = reader ? byReader : byMouse;
            calls = fixture.test.log.calls;
            calls.replaceInStrings(fixture.test.folder, u"<run>"_qs);
        }
        // Two empty lists would be equal as well, so a control that does nothing must not pass.
        QVERIFY(!byMouse.isEmpty());
        QCOMPARE(byReader, byMouse);
    }

    // A press reaches only what a click could: nothing hidden, of no size, outside its window, or behind a message.
    void pressGoesOnlyWhereAClickCan_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("sub entry 5 of an entry that has 2") << u"hidden sub entry"_qs;
        QTest::newRow("main entry while its sub-menu is open") << u"main entry behind"_qs;
        QTest::newRow("column of no width") << u"column of no width"_qs;
        QTest::newRow("column placed outside the window") << u"column outside"_qs;
        QTest::newRow("disabled column") << u"disabled column"_qs;
        QTest::newRow("exit while E041 is open") << u"exit during a message"_qs;
    }

    // Brings the screen into the named situation, presses through the accessibility interface, and
    // checks that nothing followed. Four situations act on a settled screen; "exit during a
    // message" has to press from inside the open message instead. The page rows are told apart
    // later by whether the page fixture exists.
    void pressGoesOnlyWhereAClickCan()
    {
        QFETCH(QString, situation);
        TestPublication publication;
        std::unique_ptr<TestPlatform> own;
        std::unique_ptr<SubMenuFixture> subMenu;
        std::unique_ptr<ContentPageFixture> page;
        QPointer<QWidget> window;
        QString control;
        TestPlatform* test = nullptr;
        // A QVERIFY that fails in here leaves only the lambda, not the test function; the failure
        // is still recorded.
        auto readerPresses = [](PictureButton* target) {
            QAccessibleActionInterface* actions = spoken(target)->actionInterface();
            QVERIFY(actions);
            actions->doAction(QAccessibleActionInterface::pressAction());
        };
        if (situation == u"hidden sub entry") {
            // Main entry 03 has two sub entries, so the button for the fifth exists in the window
            // but is hidden.
            subMenu = std::make_unique<SubMenuFixture>(publication, u"03"_qs);
            test = &subMenu->test;
            window = subMenu->open();
            control = u"子目录5"_qs;
        } else if (situation == u"main entry behind") {
            publication.writeStartSml();
            own = std::make_unique<TestPlatform>(publication.path());
            test = own.get();
            MainMenuWindow* mainMenu = loadStartWindow(test->context);
            QVERIFY(activated(mainMenu));
            // The sub-menu is opened by a real click, and the press then goes to the same entry of
            // the main menu behind it. If that press got through, a second sub-menu would be
            // opened.
            QTest::mouseClick(mainMenu->entry(1), Qt::LeftButton);
            QVERIFY(activated(liveWindow<SubMenuWindow>()));
            window = mainMenu;
            control = u"主目录1"_qs;
        } else {
            if (situation == u"column of no width")
                publication.setAttribute(u"内容页/栏目3"_qs, u"宽"_qs, u"0"_qs);
            if (situation == u"column outside")
                publication.setAttribute(u"内容页/栏目3"_qs, u"左"_qs, u"2000000"_qs);
            if (situation == u"exit during a message") {
                // Two faults are placed so that E041 is followed by E065: the second code later
                // proves that the set-up was continued after the ignored press.
                publication.remove(u"内容页/栏目数量"_qs);
                publication.removeAttribute(u"内容页/停止按钮"_qs, u"高"_qs);
            }
            page = std::make_unique<ContentPageFixture>(publication);
            test = &page->test;
            control = situation == u"exit during a message" ? u"内容页退出按钮"_qs : u"栏目3"_qs;
            if (situation == u"exit during a message") {
                // Must be armed before the page is loaded. The page is looked up as the live
                // window, since the pointer that holds it is declared only further down.
                test->messages.whileNextOpen([&] {
                    auto* opening = liveWindow<ContentWindow>();
                    QVERIFY(opening);
                    readerPresses(button(opening, control));
                });
            }
            // Held weakly: a press that went through would have taken the page away.
            QPointer<ContentWindow> opened = ContentWindow::load(test->context, page->mainMenu);
            // If the press had wrongly left the page, the pointer is null: the wait then ends at
            // once, and the check on window below reports it.
            QTRY_VERIFY(!opened || opened->firstActivationDone());
            window = opened;
            QVERIFY(window);
            if (situation == u"disabled column")
                button(window, control)->setEnabled(false);
        }
        QVERIFY(window);
        QTest::qWait(10);
        // Taken after a short wait, so that late calls from opening the screen are not counted as
        // results of the press.
        const QStringList before = test->log.calls;
        if (situation != u"exit during a message")
            readerPresses(button(window, control));
        QTest::qWait(10);

        // None of the presses may lead to the outro, which is where an exit would have gone.
        QVERIFY(!liveWindow<OutroWindow>());
        if (page) {
            QVERIFY(window && window->isVisible());
            QVERIFY(!liveWindow<SubMenuWindow>());
            // The page opens on column 1; a press that reached column 3 would have changed this
            // number.
            QCOMPARE(test->state.currentColumnNo, u"1"_qs);
        } else {
            QVERIFY(!liveWindow<ContentWindow>());
            // Exactly one sub-menu must exist: the window under test in the hidden entry's row, or
            // the one opened by the mouse in the other. The comparison adds 1 for each match.
            int subMenus = 0;
            for (QWidget* shown : QApplication::topLevelWidgets())
                subMenus += qobject_cast<SubMenuWindow*>(shown) != nullptr;
            QCOMPARE(subMenus, 1);
        }
        if (situation == u"exit during a message") {
            // The page went on with its set-up: the next code, then its music, which nothing stopped.
            QCOMPARE(test->messages.codes(), QStringList({u"E041"_qs, u"E065"_qs}));
            QCOMPARE(test->log.only(u"mp3Play"_qs).size(), 1);
            QVERIFY(!test->log.calls.contains(u"musicStop"_qs));
        } else {
            QCOMPARE(test->log.calls, before);
        }
    }

    // Places the progress knob by reports and by the stop button and reads the percent back. The
    // track gives no value interface at all, so a position is told by the knob alone.
    void slidersTellTheirValues()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QAccessibleValueInterface* progress = spoken(button(page, u"播放进度调节"_qs))->valueInterface();
        QVERIFY(progress);
        QCOMPARE(progress->minimumValue().toDouble(), 0.0);
        QCOMPARE(progress->maximumValue().toDouble(), 100.0);
        QVERIFY(!spoken(button(page, u"播放进度底图"_qs))->valueInterface());

        // T = 53, W = 300: a report of 50 puts the knob at 203, half way along the track.
        fixture.test.media.report(50);
        QCOMPARE(button(page, u"播放进度调节"_qs)->x(), 203);
        QCOMPARE(sliderValue(page, u"播放进度调节"_qs), 50.0);
        // By the same reckoning the knob goes to 53 + 297 = 350, and (350 - 53) / 300 gives back
        // 99.
        fixture.test.media.report(99);
        QCOMPARE(sliderValue(page, u"播放进度调节"_qs), 99.0);
        // Stopped: the knob stands one pixel left of the track, which is the beginning.
        QTest::mouseClick(button(page, u"停止按钮"_qs), Qt::LeftButton);
        QCOMPARE(button(page, u"播放进度调节"_qs)->x(), 52);
        // One pixel left of the track would come to slightly less than nothing, so the value has
        // to be held at the minimum of 0.
        QCOMPARE(sliderValue(page, u"播放进度调节"_qs), 0.0);
    }

    // Playback moves the progress knob unheard, or a screen reader on it would never stop talking; each of the
    // reader's own steps is told once, with the value it reached.
    void onlyTheReadersMovesAreTold()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
        PictureButton* progress = button(page, u"播放进度调节"_qs);
        PictureButton* volume = button(page, u"音量调节"_qs);
        // The later key presses go to whichever widget has the focus; starting from the progress
        // knob is what makes silence during playback worth checking.
        progress->setFocus();
        toldValues.clear();
        ScreenReaderEvents::setListener(&recordValueChange);
        // A failing check returns from the function early. The guard takes the listener out on
        // that way too, so later tests do not go on recording.
        const auto restore = qScopeGuard([] { ScreenReaderEvents::setListener(nullptr); });

        for (const int percent : {10, 11, 12, 50, 99})
            fixture.test.media.report(percent);
        // The knob did follow the reports up to 99, so the empty list in the next check means
        // silence and not a knob that stood still.
        QCOMPARE(sliderValue(page, u"播放进度调节"_qs), 99.0);
        QCOMPARE(toldValues.size(), 0);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(toldValues.size(), 1);
        QCOMPARE(toldValues.last().first, progress);
        QCOMPARE(toldValues.last().second, sliderValue(page, u"播放进度调节"_qs));
        // Up changes the volume although the focus is on the progress knob, so the change must be
        // told for the volume knob and not for the focused control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(toldValues.size(), 2);
        QCOMPARE(toldValues.last(), std::make_pair(static_cast<QObject*>(volume), sliderValue(page, u"音量调节"_qs)));
        // A press on the track also counts as the reader's own move. It is told for the knob that
        // moves, with the value 44 that x 40 stands for.
        QTest::mousePress(button(page, u"音量底图"_qs), Qt::LeftButton, {}, QPoint(40, 15));
        QCOMPARE(toldValues.size(), 3);
        QCOMPARE(toldValues.last(), std::make_pair(static_cast<QObject*>(volume), 44.0));
    }

    // The value heard is a whole percent of the volume that was set: 2891 is heard as 4 and 28913
    // as 44. The last row sets about three times 28913, which would come to 132 on the same scale,
    // but the slider stops at 100 while the larger volume is still sent.
    void volumeSliderTellsTheSystemVolume_data()
    {
        QTest::addColumn<int>("pressX");
        QTest::addColumn<QString>("set");
        QTest::addColumn<double>("percent");
        QTest::newRow("x 12, track left") << 12 << u"volumeSet 0 0"_qs << 0.0;
        QTest::newRow("x 13") << 13 << u"volumeSet 2891 2891"_qs << 4.0;
        QTest::newRow("x 40") << 40 << u"volumeSet 28913 28913"_qs << 44.0;
        QTest::newRow("x 70, beyond full") << 70 << u"volumeSet 86738 86738"_qs << 100.0;
    }

    void volumeSliderTellsTheSystemVolume()
    {
        QFETCH(int, pressX);
        QFETCH(QString, set);
        QFETCH(double, percent);
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        // The press alone must set the volume, without a release. Exactly one volumeSet is
        // expected, with the same number given twice.
        QTest::mousePress(button(page, u"音量底图"_qs), Qt::LeftButton, {}, QPoint(pressX, 15));
        QCOMPARE(fixture.test.log.only(u"volumeSet"_qs), QStringList{set});
        QCOMPARE(sliderValue(page, u"音量调节"_qs), percent);
    }

    // The status label is never shown on the page, so going by its own visibility would hide it
    // from a reader. Its spoken state follows the page instead: present while the page is shown,
    // invisible once the page is hidden.
    void statusIsToldThoughNeverDrawn()
    {
        TestPublication publication;
        ContentPageFixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QWidget* status = page->findChild<QWidget*>(u"标签1"_qs);
        QVERIFY(!status->isVisible());
        QVERIFY(!spoken(status)->state().invisible);
        fixture.test.media.report(20);
        QCOMPARE(spokenName(status), u"正在播放..."_qs);
        // The text has to follow the play state even though nothing is redrawn for it.
        QTest::mouseClick(button(page, u"播放按钮"_qs), Qt::LeftButton);
        QCOMPARE(spokenName(status), u"暂停播放..."_qs);
        page->hide();
        QVERIFY(spoken(status)->state().invisible);
    }
};

QTEST_MAIN(TestSpokenControls)
#include "test_spoken_controls.moc"
