/*
 * Builds and runs the page that shows an entry's text by columns, with its music, sliders and run
 * button. load constructs the controls, creationStep gives them fonts, colours and pictures, and
 * onFirstActivation then shows column 1, places the controls from the document and starts the
 * music. Choosing a column by click or key goes through showColumn, which renews the text, the
 * music and the run file together. The page ends in returnToSubMenu or leave. Messages can run the
 * event loop, so code after one checks whether the page still stands.
 */
#include "ContentWindow.h"

#include "AppState.h"
#include "ClickReach.h"
#include "ErrorReport.h"
#include "FeedbackLabel.h"
#include "FindKeys.h"
#include "FontSettingsWindow.h"
#include "KeyboardUse.h"
#include "MediaService.h"
#include "MusicPlayer.h"
#include "OutroWindow.h"
#include "PageTextBox.h"
#include "PictureBatch.h"
#include "PictureButton.h"
#include "Platform.h"
#include "PublicationMusic.h"
#include "ReaderRoads.h"
#include "ScreenContext.h"
#include "ScreenKeys.h"
#include "ScreenSteps.h"
#include "ShellService.h"
#include "Skin.h"
#include "Sliders.h"
#include "SpokenNotice.h"
#include "SubMenuWindow.h"
#include "TextNumber.h"
#include "VolumeService.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace {

const QString Page = QStringLiteral("@1/@2/内容页/");
const QString SubMenu = QStringLiteral("@1/@2/子目录/");

// These edits are not shown to the reader; they hold values, such as file paths, that other
// methods read back.
QLineEdit* makeHiddenEdit(const QString& name, QRect place, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    edit->hide();
    return edit;
}

// The lowest byte is red and the third is blue: 255 gives pure red, 0xFF0000 pure blue.
QColor colourFromValue(int value)
{
    const auto bits = quint32(value);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

} // namespace

ContentWindow::ContentWindow(ScreenContext& context, QWidget* owner)
    : DesignWindow(QStringLiteral("ContentWindow"), owner), m_context(context)
{
    setSpokenName(QStringLiteral("内容页"));
    m_textBox = new PageTextBox(QStringLiteral("文本框"), this);
    m_textBox->setGeometry(53, 80, 632, 435);
    m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textBox->setBaseFont(QFont(QStringLiteral("宋体"), 9), context.state.pageTextZoom);

    for (int n = 1; n <= ColumnCount; ++n) {
        // Columns are numbered from 1 and stored from 0. They start hidden, until
        // onFirstActivation has read how many the entry has.
        m_columns[n - 1] = makePictureButton(u"栏目" + QString::number(n), columnDesign(n).rect(), this, false);
        m_columns[n - 1]->setSpokenName(columnName(n));
        connect(m_columns[n - 1], &PictureButton::clicked, this, [this, n] { chooseColumn(n); });
    }
    // Stays hidden unless placeControls finds the run switch set to "1".
    m_runButton = makePictureButton(QStringLiteral("运行按钮"), QRect(692, 320, 104, 40), this, false);
    m_runButton->setSpokenName(QStringLiteral("运行"));
    connect(m_runButton, &PictureButton::clicked, this, &ContentWindow::runColumnFile);

    m_controls.playButton = makePictureButton(QStringLiteral("播放按钮"), QRect(558, 530, 40, 40), this);
    m_controls.stopButton = makePictureButton(QStringLiteral("停止按钮"), QRect(598, 530, 40, 40), this);
    m_controls.muteButton = makePictureButton(QStringLiteral("静音按钮"), QRect(374, 534, 30, 30), this);
    m_controls.muteButton->setCheckable(true);
    m_controls.muteButton->setChecked(true);
    m_controls.progressTrack = makePictureButton(QStringLiteral("播放进度底图"), QRect(53, 535, 300, 39), this);
    m_controls.progressKnob = makePictureButton(QStringLiteral("播放进度调节"), QRect(53, 541, 13, 26), this);
    m_controls.volumeTrack = makePictureButton(QStringLiteral("音量底图"), QRect(416, 534, 100, 30), this);
    m_controls.volumeKnob = makePictureButton(QStringLiteral("音量调节"), QRect(464, 534, 10, 30), this);
    // The sliders answer the arrow keys wherever the focus is; Tab stops at the knobs, which a screen reader
    // hears as the sliders, and passes the tracks by.
    for (PictureButton* slider :
         {m_controls.progressTrack, m_controls.progressKnob, m_controls.volumeTrack, m_controls.volumeKnob})
        slider->setCursor(Qt::PointingHandCursor);
    m_controls.progressTrack->setFocusPolicy(Qt::NoFocus);
    m_controls.volumeTrack->setFocusPolicy(Qt::NoFocus);

    m_controls.statusLabel = new FeedbackLabel(QStringLiteral("标签1"), QStringLiteral("等待播放..."), this);
    m_controls.statusLabel->setGeometry(416, 504, 216, 17);
    m_controls.statusLabel->hide();

    m_returnButton = makePictureButton(QStringLiteral("内容页返回按钮"), QRect(672, 536, 48, 44), this);
    m_returnButton->setSpokenName(QStringLiteral("返回"));
    connect(m_returnButton, &PictureButton::clicked, this, &ContentWindow::returnToSubMenu);
    m_exitButton = makePictureButton(QStringLiteral("内容页退出按钮"), QRect(728, 536, 52, 44), this);
    m_exitButton->setSpokenName(QStringLiteral("退出"));
    connect(m_exitButton, &PictureButton::clicked, this, &ContentWindow::leave);

    m_controls.musicFileEdit = makeHiddenEdit(QStringLiteral("音乐文件编辑框"), QRect(36, 48, 609, 20), this);
    m_runFileEdit = makeHiddenEdit(QStringLiteral("运行文件编辑框"), QRect(36, 28, 608, 20), this);
    m_controls.volumeEcho = makeHiddenEdit(QStringLiteral("问2"), QRect(672, 8, 80, 28), this);

    m_fontSettingsButton = new QPushButton(QStringLiteral("打开字体设置窗口"), this);
    m_fontSettingsButton->setObjectName(QStringLiteral("超级按钮1"));
    m_fontSettingsButton->setGeometry(664, 36, 96, 24);
    m_fontSettingsButton->hide();
    connect(m_fontSettingsButton, &QPushButton::clicked, this, [] { FontSettingsWindow::load(); });

    // The player comes before the sliders, which take a reference to it, and both take the control
    // set filled in above.
    m_player = new MusicPlayer(context.state, context.platform, m_controls, this);
    m_sliders = new Sliders(context.state, context.platform, m_controls, *m_player, this);
    // Needs the buttons and the text box to exist already, as it binds their pointers.
    addKeys();
    // A mouse reader finds the text box focused as the page opens; a keyboard reader's keys go to the page.
    if (!KeyboardUse::active())
        m_textBox->setFocus();
}

void ContentWindow::addKeys()
{
    // A child of the window, so the bindings, which capture this, go when the page does.
    auto* keys = new ScreenKeys(this);
    keys->addExitButton(m_exitButton);
    keys->addReturnButton(m_returnButton);
    addFindKeys(*keys, this, m_context);
    // The text types and moves with the plain keys; each command also has a form with Alt that works there.
    keys->commandsOver(m_textBox);
    // Binds each command twice, plain and with Alt. While the text box has the focus "3" is typed
    // and Alt+3 chooses column 3; elsewhere on the page both choose it.
    for (const Qt::KeyboardModifiers with :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        for (int n = 1; n <= ColumnCount; ++n)
            keys->addAction(QKeyCombination(with, Qt::Key(Qt::Key_0 + n)), [this, n] { chooseColumnByKey(n); });
        // Bound as a button, so holding the key down toggles once; the arrow keys below are held
        // actions and go on stepping.
        keys->addButton(QKeyCombination(with, Qt::Key_M), m_controls.muteButton);
        keys->addHeldAction(QKeyCombination(with, Qt::Key_Left), [this] { m_sliders->progressKeyStep(-1); });
        keys->addHeldAction(QKeyCombination(with, Qt::Key_Right), [this] { m_sliders->progressKeyStep(1); });
        keys->addHeldAction(QKeyCombination(with, Qt::Key_Down), [this] { m_sliders->volumeKeyStep(-1); });
        keys->addHeldAction(QKeyCombination(with, Qt::Key_Up), [this] { m_sliders->volumeKeyStep(1); });
    }
    for (Qt::Key play : {Qt::Key_Space, Qt::Key_MediaPlay, Qt::Key_MediaPause, Qt::Key_MediaTogglePlayPause})
        keys->addButton(QKeyCombination(play), m_controls.playButton);
    // Alt+Space opens the window menu on many desktops.
    keys->addButton(QKeyCombination(Qt::AltModifier, Qt::Key_P), m_controls.playButton);
    QScrollBar* scroll = m_textBox->verticalScrollBar();
    // These scroll the text while the focus is elsewhere on the page. They have no Alt form,
    // because inside the text box a plain key is left to the box first.
    keys->addHeldAction(Qt::Key_PageUp, [scroll] { scroll->triggerAction(QAbstractSlider::SliderPageStepSub); });
    keys->addHeldAction(Qt::Key_PageDown, [scroll] { scroll->triggerAction(QAbstractSlider::SliderPageStepAdd); });

    // Ctrl with the key that carries "+" on the keyboard, shifted or not.
    const QList<QKeyCombination> larger{Qt::ControlModifier | Qt::Key_Plus, Qt::ControlModifier | Qt::Key_Equal,
                                        Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Plus,
                                        Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Equal};
    // ScreenKeys compares key and modifiers exactly, keypad aside, so each combination the
    // keyboard may report needs its own binding.
    for (QKeyCombination key : larger)
        keys->addHeldAction(key, [this] { zoomText(1); });
    keys->addHeldAction(Qt::ControlModifier | Qt::Key_Minus, [this] { zoomText(-1); });
    keys->addAction(Qt::ControlModifier | Qt::Key_0, [this] { zoomText(0); });
}

void ContentWindow::zoomText(int direction)
{
    if (direction == 0)
        m_textBox->setTextZoom(100);
    else
        m_textBox->stepTextZoom(direction);
    // Read back from the box instead of computed here, so the state holds the zoom really in
    // force; the next page's constructor starts from it.
    m_context.state.pageTextZoom = m_textBox->textZoom();
}

ContentWindow* ContentWindow::load(ScreenContext& context, QWidget* owner)
{
    auto* window = new ContentWindow(context, owner);
    // Runs before show, so the page first appears with its pictures, font and colours in place.
    window->creationStep();
    window->show();
    return window;
}

// Reads hexadecimal text leniently: an unknown character counts as 0 but keeps its place, so "1G2"
// gives 0x102 = 258. Only the last eight characters count, and empty text gives 0. "FFFFFFFF"
// becomes -1, which colourFromValue turns back into the same bits.
int ContentWindow::hexTextToNumber(const QString& text)
{
    static const QString Digits = QStringLiteral("0123456789ABCDEF");
    const QString upper = text.toUpper();
    quint32 sum = 0;
    const qsizetype length = upper.size();
    for (qsizetype i = 0; i < length; ++i) {
        const qsizetype place = length - 1 - i;
        const qsizetype digit = Digits.indexOf(upper[i]);
        // Covers both the digit 0 and characters not found (-1), which add nothing. From place 8
        // on, the shift would be 32 bits or more, which is undefined for a 32-bit value.
        if (digit <= 0 || place >= 8)
            continue;
        sum += quint32(digit) << (4 * place);
    }
    return int(sum);
}

void ContentWindow::creationStep()
{
    const AppState& state = m_context.state;
    const Platform& platform = m_context.platform;
    // Held in an optional so that reset can end the batch right after the last picture, before the
    // names are read, instead of at the end of the method.
    std::optional<PictureBatch> batch(std::in_place, platform);
    loadResourcePicture(platform, this, QStringLiteral("\\bmp\\内容页底图.bmp"));
    m_player->setPlayTag(QStringLiteral("1"));

    QFont font = m_textBox->baseFont();
    // A size that does not come out above 0 leaves the font set in the constructor; a larger one
    // is capped at LargestPoints.
    const int points = textToInt(state.bodyFontSize);
    if (points > 0)
        font.setPointSize(qMin(points, PageTextBox::LargestPoints));
    m_textBox->setBaseFont(font, state.pageTextZoom);
    QPalette palette = m_textBox->palette();
    // The last two hex digits are the red part: "0000FF" gives red text, not blue.
    palette.setColor(QPalette::Text, colourFromValue(hexTextToNumber(state.bodyTextColor)));
    palette.setColor(QPalette::Base, colourFromValue(hexTextToNumber(state.bodyBackColor)));
    m_textBox->setPalette(palette);

    loadResourcePicture(platform, m_controls.playButton, PictureRole::Normal, QStringLiteral("\\jpg\\播放按钮1.jpg"));
    loadResourcePicture(platform, m_controls.stopButton, PictureRole::Normal, QStringLiteral("\\jpg\\停止按钮1.jpg"));
    loadButtonPictures(platform, m_exitButton, QStringLiteral("内容页退出按钮"));
    loadButtonPictures(platform, m_returnButton, QStringLiteral("内容页返回按钮"));
    for (int n = 1; n <= ColumnCount; ++n)
        loadButtonPictures(platform, m_columns[n - 1], u"栏目" + QString::number(n));
    loadButtonPictures(platform, m_runButton, QStringLiteral("运行按钮"));
    loadButtonPictures(platform, m_controls.progressTrack, QStringLiteral("播放进度底图"));
    loadButtonPictures(platform, m_controls.progressKnob, QStringLiteral("播放进度调节"));
    loadResourcePicture(platform, m_controls.muteButton, PictureRole::Normal, QStringLiteral("\\jpg\\静音按钮-3.jpg"));
    loadResourcePicture(platform, m_controls.muteButton, PictureRole::Hot, QStringLiteral("\\jpg\\静音按钮-2.jpg"));
    loadResourcePicture(platform, m_controls.muteButton, PictureRole::Checked, QStringLiteral("\\jpg\\静音按钮-1.jpg"));
    loadButtonPictures(platform, m_controls.volumeTrack, QStringLiteral("音量底图"));
    loadButtonPictures(platform, m_controls.volumeKnob, QStringLiteral("音量调节"));
    batch.reset();

    // Columns and the run button may be titled in their elements, like the main entries.
    for (int n = 1; n <= ColumnCount; ++n)
        nameFromElement(m_context, m_columns[n - 1], Page + u"栏目" + QString::number(n));
    // The names set in the constructor stay where an element has no text. This must be done before
    // the first activation, as showColumnText builds the text's spoken name from the column's.
    nameFromElement(m_context, m_runButton, Page + u"运行按钮");
}

// Shows the text first, so that the reader has it even while messages about missing nodes are
// open, and starts the music last.
void ContentWindow::onFirstActivation()
{
    showColumnText(QStringLiteral("1"));

    QString count;
    if (readNodeText(m_context, QStringLiteral("@1/@2/@4/栏目数量"), count, QStringLiteral("E041"))) {
        // A count that yields no value leaves the buttons hidden; a value of 2 shows columns 1 and
        // 2 and hides the rest.
        if (const std::optional<int> shown = columnButtonsShown(count)) {
            for (int n = 1; n <= ColumnCount; ++n)
                m_columns[n - 1]->setVisible(n <= *shown);
        }
    }

    // A page left while one of its messages was open must not start its music.
    if (isBeingDestroyed() || !placeControls())
        return;
    // Has to follow placeControls, which reads the run extension that the column's run file path
    // is built with.
    startColumnMusic(QStringLiteral("1"));
}

// Places the controls from the document and copies the slider measures and the run extension into
// the state. Returns false when the page was left during one of its messages, so that the caller
// starts nothing more.
bool ContentWindow::placeControls()
{
    AppState& state = m_context.state;
    Platform& platform = m_context.platform;
    // Every message runs the event loop: once the page is left, no further query is made or reported.
    auto placeWith = [&](QWidget* control, const QString& path, const std::array<QString, 4>& codes) {
        // Once the page is being destroyed this gives empty values, so the remaining calls run
        // through without a query, a message or a change to the state.
        return isBeingDestroyed() ? PlacedValues{} : placeFromElement(state, platform, control, path, codes);
    };
    auto place = [&](QWidget* control, const QString& path, QChar letter, int firstCode) {
        return placeWith(control, path, codeRun(letter, firstCode));
    };
    auto readText = [&](const QString& path, QString& target, const QString& code) {
        return !isBeingDestroyed() && readNodeText(m_context, path, target, code);
    };

    // Each control has four error codes, so column 1 starts at 42, column 2 at 46 and column 3 at
    // 50.
    for (int n = 1; n <= ColumnCount; ++n)
        place(m_columns[n - 1], Page + u"栏目" + QString::number(n), u'E', 42 + 4 * (n - 1));
    place(m_controls.playButton, Page + u"播放按钮", u'E', 58);
    place(m_controls.stopButton, Page + u"停止按钮", u'E', 62);
    place(m_controls.muteButton, Page + u"静音按钮", u'E', 66);

    const PlacedValues volumeKnob = place(m_controls.volumeKnob, Page + u"音量调节", u'E', 70);
    // Each measure is stored only when the element gave one; otherwise the state keeps what it
    // had.
    if (volumeKnob.width)
        state.volumeKnobWidth = *volumeKnob.width;
    const PlacedValues volumeTrack = place(m_controls.volumeTrack, Page + u"音量底图", u'E', 74);
    if (volumeTrack.left)
        state.volumeTrackLeft = *volumeTrack.left;
    if (volumeTrack.width)
        state.volumeTrackWidth = *volumeTrack.width;

    QString runUse;
    // A value other than "0" or "1" leaves the button as the constructor made it, hidden.
    if (readText(Page + u"运行使用", runUse, QStringLiteral("E078"))) {
        if (runUse == u"0")
            m_runButton->hide();
        else if (runUse == u"1")
            m_runButton->show();
    }
    // Read straight into the state; a missing node is reported and the extension already there
    // stays.
    readText(Page + u"运行扩展名", state.runExtension, QStringLiteral("E079"));
    place(m_runButton, Page + u"运行按钮", u'E', 80);
    place(m_textBox, Page + u"文本框", u'E', 85);
    QString progress;
    readText(Page + u"播放进度", progress, QStringLiteral("E089"));

    std::array<QString, 4> trackCodes = codeRun(u'E', 90);
    // Only the first of the track's four codes departs from the run; the other three are used as
    // codeRun gives them.
    trackCodes[0] = QStringLiteral("E0901");
    const PlacedValues progressTrack = placeWith(m_controls.progressTrack, Page + u"播放进度底图", trackCodes);
    if (progressTrack.left)
        state.progressTrackLeft = *progressTrack.left;
    if (progressTrack.width)
        state.progressTrackWidth = *progressTrack.width;
    const PlacedValues progressKnob = place(m_controls.progressKnob, Page + u"播放进度调节", u'E', 94);
    if (progressKnob.width)
        state.progressKnobWidth = *progressKnob.width;

    // Both buttons take their places from the sub-menu's elements, not from the page's.
    place(m_returnButton, SubMenu + u"子目录返回", u'E', 42);
    place(m_exitButton, SubMenu + u"子目录退出", u'E', 42);
    return !isBeingDestroyed();
}

// Builds the name from the entry on show: folder and extension "mp3" with entry "01", sub entry
// "02" and column "1" give \mp3\01-02-1.mp3. The state's entry numbers must be set before the page
// asks for a file.
QString ContentWindow::pageResource(const QString& folder, const QString& column, const QString& extension) const
{
    const AppState& state = m_context.state;
    return u'\\' + folder + u'\\' + state.currentMainNo + u'-' + state.currentSubNo + u'-' + column + u'.' + extension;
}

void ContentWindow::showColumnText(const QString& column)
{
    // The state follows the text on show; FoundPageRoad compares this number to decide whether it
    // still has to click a column.
    m_context.state.currentColumnNo = column;
    m_textBox->setPageText(
        loadPageText(m_context.platform, pageResource(QStringLiteral("cug"), column, QStringLiteral("cug"))));
    const int n = column.toInt();
    // A number outside the column range has no button to take a name from, so the text given is
    // spoken instead.
    m_textBox->setSpokenName(u"正文，" + (n >= 1 && n <= ColumnCount ? m_columns[n - 1]->spokenName() : column));
}

void ContentWindow::startColumnMusic(const QString& column)
{
    // The path goes into the shared edit before playMusicFile is called, which is handed only a
    // start position.
    m_controls.musicFileEdit->setText(
        musicPathText(m_context.platform, pageResource(QStringLiteral("mp3"), column, QStringLiteral("mp3"))));
    m_player->playMusicFile(m_player->knobStartPosition());
    const PublicationPath runFile = runFilePath(m_context, column);
    // A refused extension empties the edit, so the run button does nothing instead of opening the
    // previous column's file.
    m_runFileEdit->setText(runFile.isValid() ? runFile.text() : QString());
}

// The first activation calls these two halves separately, as placeControls has to come between
// them.
void ContentWindow::showColumn(const QString& column)
{
    showColumnText(column);
    startColumnMusic(column);
}

void ContentWindow::chooseColumn(int number)
{
    showColumn(QString::number(number));
    m_player->showStartedState();
    // Pressed from the keyboard the button keeps the focus, and a screen reader would say only the key.
    if (m_columns[number - 1]->hasFocus())
        SpokenNotice::announce(this, m_textBox->spokenName());
}

void ContentWindow::chooseColumnByKey(int number)
{
    // The click runs the whole column change, which may let the page be destroyed; the pointer
    // turns null then and the focus is left alone.
    const QPointer<ContentWindow> alive(this);
    // When the click could not land, for instance on a hidden column, the focus stays where it
    // was.
    if (!clickIfReachable(m_columns[number - 1]) || !alive)
        return;
    // The reader is taken to the new text, which is heard by its column's name and from its start. (In the
    // text the digits are typed, as any text box takes them.)
    m_textBox->setFocus(Qt::OtherFocusReason);
}

// Puts the text box into the base class's order of stops right behind the last column listed. With
// columns at positions 3 and 4 it goes in at 5; with no column listed it comes first.
QList<QWidget*> ContentWindow::readingOrder() const
{
    QList<QWidget*> stops = DesignWindow::readingOrder();
    if (!clickCanReach(m_textBox))
        return stops;
    // The text follows the columns that choose it.
    qsizetype at = 0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (std::find(m_columns.begin(), m_columns.end(), stops[i]) != m_columns.end())
            at = i + 1;
    }
    stops.insert(at, m_textBox);
    return stops;
}

void ContentWindow::runColumnFile()
{
    const QString text = m_runFileEdit->text();
    // The edit is filled by startColumnMusic for the column on show; empty means there is no file
    // to open.
    if (!text.isEmpty())
        m_context.platform.shell->shellOpen(PublicationPath::fromText(text));
}

void ContentWindow::returnToSubMenu()
{
    Platform& platform = m_context.platform;
    platform.media->musicStop();
    platform.volume->volumeOpen(4);
    // Takes the mute off, so that silence chosen on this page does not follow the reader to other
    // screens.
    platform.volume->volumeMute(false);
    platform.volume->volumeClose(2);
    // The context is still read through this object below, so destroyWindow must leave the object
    // standing until the method returns.
    destroyWindow();
    SubMenuWindow* subMenu = SubMenuWindow::load(m_context, nullptr);
    // Back where the reader left the sub-menu.
    const int entry = textToInt(m_context.state.currentSubNo);
    // The number comes from text, so it is checked against the entries before one is looked up:
    // "03" leads to entry 3, and anything out of range leaves the sub-menu's own choice.
    if (entry >= 1 && entry <= SubMenuWindow::EntryCount)
        subMenu->setArrivalControl(subMenu->entry(entry));
}

// Shared by the exit button and closeEvent, so both ways out stop the music and show the outro.
void ContentWindow::leave()
{
    m_context.platform.media->musicStop();
    destroyWindow();
    OutroWindow::load(m_context);
}

void ContentWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window leaves the publication like the exit button.
    event->ignore();
    leave();
}
