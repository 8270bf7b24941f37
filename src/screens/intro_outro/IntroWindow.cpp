#include "IntroWindow.h"

#include "AppState.h"
#include "BrowserBox.h"
#include "MediaService.h"
#include "MovieResource.h"
#include "Platform.h"
#include "ScreenContext.h"
#include "ScreenKeys.h"
#include "ScreenSteps.h"
#include "Skin.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {
const QString Intro = QStringLiteral("@1/@2/片头/");
}

IntroWindow::IntroWindow(ScreenContext& context, QWidget* owner)
    : DesignWindow(QStringLiteral("IntroWindow"), owner), m_context(context)
{
    setSpokenName(QStringLiteral("片头"));
    // An intro is a picture or an animation, often over the whole screen: no frame around it.
    setWindowFlag(Qt::FramelessWindowHint);
    m_browserBox = new BrowserBox(QStringLiteral("片头鸟"), context.platform.browser, this);
    m_browserBox->setGeometry(0, 0, 800, 600);
    m_browserBox->hide();
    connect(m_browserBox, &BrowserBox::leftPressed, this, &IntroWindow::close);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("片头时钟"));
    connect(m_timer, &QTimer::timeout, this, &IntroWindow::close);

    // Part of the design, never shown. Its caption comes with the first activation: a label's text tells the
    // screen-reader bridge, and would start it before the first window is on screen.
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("片头进度标签"));
    m_progressLabel->setGeometry(250, 400, 300, 64);
    m_progressLabel->hide();

    connect(this, &DesignWindow::leftPressed, this, &IntroWindow::close);
    // Escape, and the exit key of every other screen, do what a click on the window does: the intro's only
    // way out leads on to the main menu.
    auto* keys = new ScreenKeys(this);
    keys->addAction(QKeyCombination(Qt::Key_Escape), [this] { close(); });
    keys->addAction(QKeyCombination(Qt::ControlModifier, Qt::Key_Q), [this] { close(); });
}

void IntroWindow::showModal(ScreenContext& context, QWidget* owner)
{
    QPointer<IntroWindow> intro = new IntroWindow(context, owner);
    QEventLoop loop;
    // Before the set-up: its close timer starts there and can end the intro while a later message is open.
    connect(intro, &DesignWindow::aboutToBeDestroyed, &loop, &QEventLoop::quit);
    intro->setUp();
    if (!intro || intro->isBeingDestroyed())
        return;
    intro->setWindowModality(Qt::ApplicationModal);
    intro->show();
    loop.exec();
}

void IntroWindow::setUp()
{
    AppState& state = m_context.state;
    if (readNodeText(m_context, Intro + u"片头类型", state.introShowKind, QStringLiteral("A002"))) {
        if (state.introShowKind == u"1") {
            m_browserBox->hide();
            loadResourcePicture(m_context.platform, this, QStringLiteral("\\bmp\\片头图片.bmp"));
        } else if (state.introShowKind == u"2") {
            m_browserBox->show();
            m_browserBox->navigate(readMovie(m_context.platform, QStringLiteral("\\swf\\片头动画.swf")));
        }
    }

    startCloseTimer(m_context, Intro + u"片头关闭时间", state.introShowSeconds, QStringLiteral("A003"), m_timer);

    if (readNodeText(m_context, Intro + u"片头窗口类型", state.introShowScreen, QStringLiteral("A004++")) &&
        state.introShowScreen == u"1") {
        const QSize screen = m_context.platform.screenSize();
        moveWindow(0, 0, screen.width(), screen.height());
        m_browserBox->setGeometry(0, 0, screen.width(), screen.height());
    }
}

void IntroWindow::onFirstActivation()
{
    m_progressLabel->setText(QStringLiteral("■ □ □ □ □ □"));
    playMusicIfSwitchedOn(m_context, Intro + u"使用片头音乐", QStringLiteral("\\mp3\\片头音乐.mp3"));
}

void IntroWindow::close()
{
    if (isBeingDestroyed())
        return;
    m_timer->stop();
    m_context.platform.media->musicStop();
    destroyWindow();
}

void IntroWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    close();
}
