/*
 * Loads start.sml into the shared AppState and turns it into the first screen: main menu layout,
 * body text settings, an intro if one is configured, then either the main menu or a sub menu.
 * Later steps read the document that the first one fills, so loading comes first and a failure
 * there ends the sequence. loadStartWindow owns the window until the sequence succeeds, and shows
 * it only when the main menu is in use.
 */
#include "StartSequence.h"

#include "AppState.h"
#include "ErrorReport.h"
#include "IntroWindow.h"
#include "MainMenuWindow.h"
#include "MessageService.h"
#include "Platform.h"
#include "ProcessControl.h"
#include "ScreenContext.h"
#include "ScreenSteps.h"
#include "Skin.h"
#include "SubMenuWindow.h"
#include "XmlDocument.h"

namespace {

void setWindowLevel(QWidget& window)
{
    // Only a visible window can be raised; the level itself asks for nothing more.
    if (window.isVisible()) {
        window.raise();
        window.activateWindow();
    }
}

// The bytes of start.sml. Past the limit the document is given one byte more than it takes, so it tells why it
// refuses the file.
QByteArray startFileBytes(const Platform& platform, const Resource& start)
{
    if (!platform.publication)
        return {};
    ReadProblem problem = ReadProblem::None;
    const QByteArray bytes = platform.publication->read(start, XmlDocument::MaxFileBytes, &problem);
    // Only TooLarge earns a second read; after any other problem the document judges whatever
    // bytes came back.
    if (problem == ReadProblem::TooLarge)
        return platform.publication->readHead(start, XmlDocument::MaxFileBytes + 1);
    return bytes;
}

} // namespace

bool runStartSequence(ScreenContext& context, MainMenuWindow& mainMenu)
{
    AppState& state = context.state;
    Platform& platform = context.platform;

    const Resource start = noteResource(platform, QStringLiteral("\\start.sml"));
    if (platform.publication) {
        const QString found = start.kind == ResourceKind::Missing ? start.path.text() : start.foundText();
        state.projectFilePath = nameForMessages(platform.publication->origin()) + u'/' + found;
    }
    if (!state.document.loadBytes(startFileBytes(platform, start))) {
        platform.messages->showMessage(QStringLiteral("导入SML树失败"), 16, QStringLiteral("错误"));
        platform.process->endProcess();
        return false;
    }

    mainMenu.layoutStep();

    const QString body = QStringLiteral("@1/@2/内容页/正文");
    // A missing font size passes without a report, unlike the two colours, which each report X001.
    state.document.getAttribute(body, QStringLiteral("字号"), state.bodyFontSize);
    if (!state.document.getAttribute(body, QStringLiteral("文本颜色"), state.bodyTextColor))
        errorReport(platform, QStringLiteral("X001"));
    if (!state.document.getAttribute(body, QStringLiteral("背景颜色"), state.bodyBackColor))
        errorReport(platform, QStringLiteral("X001"));

    if (readNodeText(context, QStringLiteral("@1/@2/片头/片头类型"), state.introType, QStringLiteral("X004"))) {
        // Only "0" and "3" go without an intro window, and "3" still raises the menu. Any other
        // text that was read, even an empty one, opens the intro.
        if (state.introType == u"3") {
            setWindowLevel(mainMenu);
        } else if (state.introType != u"0") {
            IntroWindow::showModal(context, &mainMenu);
            setWindowLevel(mainMenu);
        }
    }

    readNodeText(context, QStringLiteral("@1/@2/主目录/使用主目录"), state.useMainMenu, QStringLiteral("X003"));
    // Anything but exactly "1" means no main menu: the sub menu is loaded with main number "01".
    if (state.useMainMenu == u"1") {
        mainMenu.pictureStep();
    } else {
        state.currentMainNo = QStringLiteral("01");
        mainMenu.hide();
        SubMenuWindow::load(context, &mainMenu);
    }

    setWindowLevel(mainMenu);
    return true;
}

MainMenuWindow* loadStartWindow(ScreenContext& context)
{
    auto* mainMenu = new MainMenuWindow(context);
    // Set before the sequence runs, so that the steps given the context can already find the
    // window there.
    context.mainMenuWindow = mainMenu;
    if (!runStartSequence(context, *mainMenu)) {
        delete mainMenu;
        return nullptr;
    }
    // A window that stays hidden is still returned; null stands for a failed load alone.
    if (context.state.useMainMenu == u"1" && !context.platform.process->hasEnded())
        mainMenu->show();
    return mainMenu;
}
