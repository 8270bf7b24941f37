/*
 * Shows the main menu and leads from it to the sub-menus, the online service and the outro. The
 * constructor builds the buttons at their design places, layoutStep() then applies positions,
 * names and visibility from the publication, and pictureStep() loads the pictures. The steps share
 * AppState: layoutStep() leaves there whether an intro program is to run, which the first
 * activation reads, and a chosen entry leaves its number there. So layoutStep() has to run before
 * the window is first activated.
 */
#include "MainMenuWindow.h"

#include "AppState.h"
#include "ErrorReport.h"
#include "FindKeys.h"
#include "HyperlinkBox.h"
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
#include "SubMenuWindow.h"
#include "TextNumber.h"

#include <QCloseEvent>

namespace {

const QString Intro = QStringLiteral("@1/@2/片头/");
const QString Menu = QStringLiteral("@1/@2/主目录/");

} // namespace

MainMenuWindow::MainMenuWindow(ScreenContext& context)
    : DesignWindow(QStringLiteral("MainMenuWindow"), nullptr), m_context(context)
{
    setSpokenName(QStringLiteral("主目录"));
    for (int n = 1; n <= EntryCount; ++n) {
        auto* button = makePictureButton(u"主目录" + QString::number(n), mainEntryDesign(n).rect(), this, false);
        button->setSpokenName(entrySpokenName(n));
        // n is captured by value, so each button keeps its own number; a reference would dangle
        // once the loop has ended. Entries count from 1 and the array from 0, so entry 10 sits in
        // slot 9.
        connect(button, &PictureButton::clicked, this, [this, n] { chooseEntry(n); });
        m_entries[n - 1] = button;
    }
    m_onlineServiceButton = makePictureButton(QStringLiteral("在线服务按钮"), QRect(550, 530, 120, 40), this);
    m_onlineServiceButton->setSpokenName(QStringLiteral("在线服务"));
    connect(m_onlineServiceButton, &PictureButton::clicked, this, &MainMenuWindow::openOnlineService);

    m_serviceLink = new HyperlinkBox(QStringLiteral("服务链接"), context.platform.settings.serviceLink, this);
    m_serviceLink->setGeometry(456, 426, 216, 24);
    m_serviceLink->hide();

    m_exitButton = makePictureButton(QStringLiteral("退出按钮"), QRect(700, 520, 80, 60), this);
    m_exitButton->setSpokenName(QStringLiteral("退出"));
    connect(m_exitButton, &PictureButton::clicked, this, &MainMenuWindow::leave);

    // No Escape here: the first screen is left only on purpose.
    auto* keys = new ScreenKeys(this);
    keys->addExitButton(m_exitButton);
    addFindKeys(*keys, this, context);
}

void MainMenuWindow::layoutStep()
{
    AppState& state = m_context.state;
    QString text;
    // A failure of this first read gives up the whole step, and the buttons keep the places and
    // visibility they got in the constructor.
    if (!readNodeText(m_context, Intro + u"作品目录", text, QStringLiteral("A001")))
        return;

    if (readNodeText(m_context, Intro + u"片头类型", state.introType, QStringLiteral("A002"))) {
        // Only "0" to "3" decide the flag; another text leaves it as it was.
        if (state.introType == u"0" || state.introType == u"1" || state.introType == u"2")
            state.introRunsProgram = false;
        else if (state.introType == u"3")
            state.introRunsProgram = true;
    }

    // These five reads only check that the nodes can be read, each with its own error code. The
    // text is overwritten by the next read and the results are ignored, so one failure does not
    // stop the others.
    readNodeText(m_context, Intro + u"片头关闭时间", text, QStringLiteral("A003"));
    readNodeText(m_context, Intro + u"片头窗口类型", text, QStringLiteral("A004+"));
    readNodeText(m_context, Menu + u"主目录底图", text, QStringLiteral("A006"));
    readNodeText(m_context, Menu + u"在线服务使用", text, QStringLiteral("A007"));
    readNodeText(m_context, Menu + u"在线服务", text, QStringLiteral("A008"));

    placeFromElement(state, m_context.platform, m_onlineServiceButton, Menu + u"在线服务", codeRun(u'A', 9));
    placeFromElement(state, m_context.platform, m_exitButton, Menu + u"主目录退出", codeRun(u'A', 13));

    if (readNodeText(m_context, Menu + u"主目录数量", state.mainMenuCount, QStringLiteral("A018"))) {
        if (const std::optional<int> count = menuEntriesShown(state.mainMenuCount)) {
            // A count of 3 shows entries 1 to 3 and hides 4 to 10. If the read fails or the text
            // yields no count, visibility stays unchanged.
            for (int n = 1; n <= EntryCount; ++n)
                m_entries[n - 1]->setVisible(n <= *count);
        }
    }

    for (int n = 1; n <= EntryCount; ++n) {
        const QString node = Menu + u"主目录" + QString::number(n);
        // Each entry's codes start four after those of the entry before: 19 for entry 1, 23 for
        // entry 2, 55 for entry 10. Hidden entries are placed and named too.
        placeFromElement(state, m_context.platform, m_entries[n - 1], node, codeRun(u'A', 19 + 4 * (n - 1)));
        nameFromElement(m_context, m_entries[n - 1], node);
    }
}

void MainMenuWindow::pictureStep()
{
    const Platform& platform = m_context.platform;
    // Has to be a named local: it then lives until the function returns and spans all the loads
    // below, while a temporary would end with its own statement.
    const PictureBatch batch(platform);
    loadResourcePicture(platform, this, QStringLiteral("\\bmp\\主目录底图.bmp"));
    // Picture names use the number from twoDigits(), unlike the object names and publication
    // nodes, which use the plain number.
    for (int n = 1; n <= EntryCount; ++n)
        loadButtonPictures(platform, m_entries[n - 1], u"主目录" + twoDigits(n));
    loadButtonPictures(platform, m_onlineServiceButton, QStringLiteral("在线服务"));
    loadButtonPictures(platform, m_exitButton, QStringLiteral("退出按钮"));
}

void MainMenuWindow::onFirstActivation()
{
    // The flag is true when layoutStep() read intro type "3".
    if (m_context.state.introRunsProgram)
        m_context.platform.shell->runProgram(PublicationPath::fromResourceName(QStringLiteral("\\exe\\片头执行.exe")));
}

void MainMenuWindow::chooseEntry(int number)
{
    // Stored before the sub-menu is loaded, so that the shared state already names the chosen
    // entry by then.
    m_context.state.currentMainNo = twoDigits(number);
    hide();
    SubMenuWindow::load(m_context, this);
}

void MainMenuWindow::openOnlineService()
{
    m_context.platform.shell->openLink(m_serviceLink->address());
}

void MainMenuWindow::leave()
{
    // This window is neither hidden nor destroyed here. Repeated calls are harmless because
    // OutroWindow::load() returns at once after its first run.
    OutroWindow::load(m_context);
}

void MainMenuWindow::closeEvent(QCloseEvent* event)
{
    // The start window is never destroyed: closing it leaves the publication the way the exit button does.
    event->ignore();
    leave();
}
