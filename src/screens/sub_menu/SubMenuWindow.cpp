/*
 * Runs the menu screen for the main entry held in state.currentMainNo, which must be set before
 * load() because the entry pictures are named after it. load() builds the buttons, fills in their
 * pictures and shows the window; onFirstActivation() then moves the controls and decides how many
 * entries show, both from the project document. A click stores the chosen number in the shared
 * state and leads to the content page or to opening a file. Return and exit destroy the window
 * before the main menu or the outro appears.
 */
#include "SubMenuWindow.h"

#include "AppState.h"
#include "ContentWindow.h"
#include "ErrorReport.h"
#include "FindKeys.h"
#include "OutroWindow.h"
#include "PictureBatch.h"
#include "PictureButton.h"
#include "Platform.h"
#include "ReaderRoads.h"
#include "ScreenContext.h"
#include "ScreenKeys.h"
#include "ScreenSteps.h"
#include "ShellService.h"
#include "Skin.h"
#include "TextNumber.h"

#include <QCloseEvent>

namespace {
const QString SubMenu = QStringLiteral("@1/@2/子目录/");
const QString ContentPage = QStringLiteral("@1/@2/内容页/");
} // namespace

SubMenuWindow::SubMenuWindow(ScreenContext& context, QWidget* owner)
    : DesignWindow(QStringLiteral("SubMenuWindow"), owner), m_context(context)
{
    setSpokenName(QStringLiteral("子目录"));
    for (int n = 1; n <= EntryCount; ++n) {
        auto* button = makePictureButton(u"子目录" + QString::number(n), subEntryDesign(n).rect(), this, false);
        // Every main entry shares these nodes, so none of them can title an entry.
        button->setSpokenName(entrySpokenName(n));
        connect(button, &PictureButton::clicked, this, [this, n] { chooseEntry(n); });
        m_entries[n - 1] = button;
    }
    m_returnButton = makePictureButton(QStringLiteral("子目录返回按钮"), QRect(600, 535, 85, 39), this);
    m_returnButton->setSpokenName(QStringLiteral("返回"));
    connect(m_returnButton, &PictureButton::clicked, this, &SubMenuWindow::returnToMainMenu);

    m_exitButton = makePictureButton(QStringLiteral("子目录退出按钮"), QRect(685, 535, 115, 39), this);
    m_exitButton->setSpokenName(QStringLiteral("退出"));
    connect(m_exitButton, &PictureButton::clicked, this, &SubMenuWindow::leave);

    auto* keys = new ScreenKeys(this);
    keys->addExitButton(m_exitButton);
    keys->addReturnButton(m_returnButton);
    addFindKeys(*keys, this, context);
}

SubMenuWindow* SubMenuWindow::load(ScreenContext& context, QWidget* owner)
{
    auto* window = new SubMenuWindow(context, owner);
    window->creationStep();
    window->show();
    return window;
}

void SubMenuWindow::creationStep()
{
    const Platform& platform = m_context.platform;
    const AppState& state = m_context.state;
    // Queues the loads below and carries them out when this function returns, so the pictures are
    // in place before load() shows the window, unless an outer batch is still gathering.
    const PictureBatch batch(platform);
    loadResourcePicture(platform, this, QStringLiteral("\\bmp\\子目录底图.bmp"));
    m_returnButton->setVisible(state.useMainMenu == u"1");
    loadButtonPictures(platform, m_exitButton, QStringLiteral("子目录退出按钮"));
    loadButtonPictures(platform, m_returnButton, QStringLiteral("子目录返回按钮"));
    // With main entry "03", button 2 takes its pictures from "03-02-1.jpg" and "03-02-2.jpg".
    for (int n = 1; n <= EntryCount; ++n)
        loadButtonPictures(platform, m_entries[n - 1], state.currentMainNo + u'-' + twoDigits(n));
}

void SubMenuWindow::onFirstActivation()
{
    AppState& state = m_context.state;
    Platform& platform = m_context.platform;
    // Every message runs the event loop: a sub-menu left meanwhile stops its step there.
    for (int n = 1; n <= EntryCount; ++n) {
        // Four codes per entry, one for each place attribute: entry 1 uses A019 to A022, entry 2
        // A023 to A026.
        placeFromElement(state, platform, m_entries[n - 1], SubMenu + u"子目录" + QString::number(n),
                         codeRun(u'A', 19 + 4 * (n - 1)));
        if (isBeingDestroyed())
            return;
    }
    placeFromElement(state, platform, m_returnButton, SubMenu + u"子目录返回", codeRun(u'E', 42));
    placeFromElement(state, platform, m_exitButton, SubMenu + u"子目录退出", codeRun(u'E', 42));
    if (isBeingDestroyed())
        return;

    QString countText;
    // The attribute is named after the main entry, such as "主目录03". A count of 4 shows entries 1
    // to 4 and hides the rest; a text that yields no count leaves visibility as it was.
    if (state.document.getAttribute(SubMenu + u"子目录数量", u"主目录" + state.currentMainNo, countText)) {
        if (const std::optional<int> count = menuEntriesShown(countText)) {
            for (int n = 1; n <= EntryCount; ++n)
                m_entries[n - 1]->setVisible(n <= *count);
        }
    } else {
        errorReport(platform, QStringLiteral("E045"));
        if (isBeingDestroyed())
            return;
    }

    // chooseEntry() relies on useContentPage to pick its road, so these values have to be read
    // before an entry is chosen.
    readNodeText(m_context, ContentPage + u"运行扩展名", state.runExtension, QStringLiteral("E079"));
    readNodeText(m_context, ContentPage + u"使用内容页", state.useContentPage, QStringLiteral("Y003"));
}

void SubMenuWindow::chooseEntry(int number)
{
    AppState& state = m_context.state;
    state.currentSubNo = twoDigits(number);
    // Only the exact text "1" leads to the content page. Otherwise this window stays open and the
    // entry's file goes to the shell, provided its path is valid.
    if (state.useContentPage == u"1") {
        destroyWindow();
        ContentWindow::load(m_context, m_context.mainMenuWindow);
        return;
    }
    const PublicationPath path = runFilePath(m_context, QStringLiteral("1"));
    if (path.isValid())
        m_context.platform.shell->shellOpen(path);
}

void SubMenuWindow::returnToMainMenu()
{
    destroyWindow();
    if (m_context.mainMenuWindow)
        m_context.mainMenuWindow->show();
}

void SubMenuWindow::leave()
{
    destroyWindow();
    OutroWindow::load(m_context);
}

void SubMenuWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window leaves the publication like the exit button.
    event->ignore();
    // The ignored event keeps Qt from closing the window itself; leave() destroys it and loads the
    // outro.
    leave();
}
