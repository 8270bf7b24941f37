/*
 * Runs the end of the publication: an optional web address, then a picture, an animation or an
 * external program, and finally the end of the process. load() drives the order: it opens the
 * address, sets the window up, and shows it only if the set-up has not already ended the process.
 * After that the timer, a click or a key ends the process, and so does the destruction of the
 * window. The texts read from the publication are kept in the shared AppState, which also holds
 * the flag that lets the outro load only once.
 */
#include "OutroWindow.h"

#include "AppState.h"
#include "BrowserBox.h"
#include "HyperlinkBox.h"
#include "MediaService.h"
#include "MovieResource.h"
#include "NestedLoop.h"
#include "Platform.h"
#include "ProcessControl.h"
#include "ScreenContext.h"
#include "ScreenKeys.h"
#include "ScreenSteps.h"
#include "ShellService.h"
#include "Skin.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString Outro = QStringLiteral("@1/@2/片尾/");
}

OutroWindow::OutroWindow(ScreenContext& context)
    : DesignWindow(QStringLiteral("OutroWindow"), nullptr), m_context(context)
{
    setSpokenName(QStringLiteral("片尾"));
    setWindowFlag(Qt::FramelessWindowHint);
    m_browserBox = new BrowserBox(QStringLiteral("片尾鸟"), context.platform.browser, this);
    m_browserBox->setGeometry(0, 0, 800, 600);
    m_browserBox->hide();
    // A press on the browser box takes another way than a press on the window itself: it destroys
    // the windows, and the process end follows from that.
    connect(m_browserBox, &BrowserBox::leftPressed, this, &OutroWindow::closeTheWindows);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("片尾时钟"));
    connect(m_timer, &QTimer::timeout, this, &OutroWindow::endNow);

    m_popupLink = new HyperlinkBox(QStringLiteral("弹出网址"), context.platform.settings.popupLink, this);
    m_popupLink->setGeometry(48, 544, 216, 24);
    m_popupLink->hide();

    connect(this, &DesignWindow::leftPressed, this, &OutroWindow::endNow);
    // Escape and the exit key of every other screen do what a click on the window does.
    auto* keys = new ScreenKeys(this);
    keys->addAction(QKeyCombination(Qt::Key_Escape), [this] { endNow(); });
    keys->addAction(QKeyCombination(Qt::ControlModifier, Qt::Key_Q), [this] { endNow(); });
    // Ties the process to this window's life, so a path that only destroys the window, such as
    // closeTheWindows(), still ends the process.
    connect(this, &DesignWindow::aboutToBeDestroyed, this, &OutroWindow::endProcess);
}

void OutroWindow::load(ScreenContext& context)
{
    // Leaving happens once: the main menu stays behind the outro, and its exit key or a close of it may come again.
    if (context.state.outroLoaded)
        return;
    context.state.outroLoaded = true;
    // The QPointer turns null if the window is deleted during the calls below, which is what makes
    // the check after setUp() possible.
    QPointer<OutroWindow> outro = new OutroWindow(context);
    // Must come before setUp(), which ends the process at once for types "0" and "3"; the address
    // would otherwise be opened too late.
    outro->openPopupLink();
    outro->setUp();
    // The close timer starts during the set-up and may have ended the process while a message was open.
    if (!outro || outro->isBeingDestroyed())
        return;
    // endProcess() can return to its caller, so after types "0" and "3" control arrives here with
    // a window that must be removed instead of shown.
    if (context.platform.process->hasEnded()) {
        NestedLoop::deleteWhenSafe(outro);
        return;
    }
    outro->show();
}

void OutroWindow::openPopupLink()
{
    AppState& state = m_context.state;
    if (!readNodeText(m_context, Outro + u"弹出网址使用", state.outroLinkUse, QStringLiteral("A004")))
        return;
    if (state.outroLinkUse != u"1")
        return;
    if (!readNodeText(m_context, Outro + u"弹出网址", state.outroLinkAddress, QStringLiteral("A004")))
        return;
    m_popupLink->setAddress(state.outroLinkAddress);
    m_context.platform.shell->openLink(m_popupLink->address());
}

void OutroWindow::setUp()
{
    AppState& state = m_context.state;
    // A failed read or another type, say "4", loads no picture or animation, but the close timer
    // and the window size are still handled below.
    if (readNodeText(m_context, Outro + u"片尾类型", state.outroKind, QStringLiteral("A002"))) {
        if (state.outroKind == u"0") {
            endProcess();
            return;
        }
        if (state.outroKind == u"1") {
            m_browserBox->hide();
            loadResourcePicture(m_context.platform, this, QStringLiteral("\\bmp\\片尾图片.bmp"));
        } else if (state.outroKind == u"2") {
            m_browserBox->show();
            m_browserBox->navigate(readMovie(m_context.platform, QStringLiteral("\\swf\\片尾动画.swf")));
        } else if (state.outroKind == u"3") {
            m_browserBox->hide();
            // The program is started before the process end is requested, and the return skips the
            // close timer, which has nothing left to close.
            m_context.platform.shell->runProgram(
                PublicationPath::fromResourceName(QStringLiteral("\\exe\\片尾执行.exe")));
            endProcess();
            return;
        }
    }

    startCloseTimer(m_context, Outro + u"片尾关闭时间", state.outroSeconds, QStringLiteral("A003"), m_timer);

    // Only the window covers the screen; the browser box keeps its design place.
    if (readNodeText(m_context, Outro + u"片尾窗口类型", state.outroScreen, QStringLiteral("A004")) &&
        state.outroScreen == u"1") {
        const QSize screen = m_context.platform.screenSize();
        moveWindow(0, 0, screen.width(), screen.height());
    }
}

void OutroWindow::onFirstActivation()
{
    playMusicIfSwitchedOn(m_context, Outro + u"使用片尾音乐", QStringLiteral("\\mp3\\片尾音乐.mp3"));
}

void OutroWindow::endNow()
{
    m_timer->stop();
    m_context.platform.media->musicStop();
    endProcess();
}

void OutroWindow::closeTheWindows()
{
    m_timer->stop();
    m_context.platform.media->musicStop();
    destroyWindow();
    // The cast gives null when the main menu is already gone or is not a DesignWindow, and then
    // only the outro is destroyed.
    if (auto* mainMenu = qobject_cast<DesignWindow*>(m_context.mainMenuWindow.data()))
        mainMenu->destroyWindow();
}

void OutroWindow::endProcess()
{
    // Stopped here as well because setUp() and the destruction signal arrive without passing
    // through endNow(); stopping an idle timer does nothing.
    m_timer->stop();
    m_context.platform.process->endProcess();
}
