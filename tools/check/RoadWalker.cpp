#include "RoadWalker.h"

#include "AppState.h"
#include "ClickReach.h"
#include "ContentWindow.h"
#include "Inspector.h"
#include "IntroWindow.h"
#include "MainMenuWindow.h"
#include "OutroWindow.h"
#include "PictureButton.h"
#include "ScreenContext.h"
#include "ScreenSteps.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"

#include <QApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QTimer>

namespace {

// A window's first activation comes one turn of the event loop after it shows; a few more never hurt.
constexpr int SettleTurns = 20;
// An intro that never shows its window would hold the start sequence in its modal loop.
constexpr int IntroWatchdogMs = 10000;

template <typename Window> Window* liveWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<Window*>(widget);
        if (window && !window->isBeingDestroyed())
            return window;
    }
    return nullptr;
}

// Runs the event loop until the window has had its first activation, and deletes the windows left behind.
void settle(DesignWindow* window)
{
    const QPointer<DesignWindow> guard(window);
    for (int turn = 0; turn < SettleTurns && guard && guard->isVisible() && !guard->firstActivationDone(); ++turn)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

PictureButton* button(const QWidget* window, const QString& name)
{
    return window ? window->findChild<PictureButton*>(name) : nullptr;
}

void click(PictureButton* target)
{
    if (target)
        target->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

RoadWalker::RoadWalker(ScreenContext& context, Inspector& inspector) : m_context(context), m_inspector(inspector) {}

bool RoadWalker::walk()
{
    qApp->installEventFilter(this);
    const auto uninstall = qScopeGuard([this] { qApp->removeEventFilter(this); });
    MainMenuWindow* mainMenu = walkStart();
    if (!mainMenu)
        return false;
    if (m_context.state.useMainMenu == u"1") {
        walkMainMenu(mainMenu);
        walkOutro(button(mainMenu, QStringLiteral("退出按钮")));
        return true;
    }
    // Without a main menu the start sequence has opened the sub-menu of main entry "01" itself.
    SubMenuWindow* subMenu = liveWindow<SubMenuWindow>();
    if (!subMenu)
        return true;
    const int road = m_inspector.beginRoad(QStringLiteral("sub-menu 01"), QStringLiteral("sub-menu"));
    m_inspector.adoptPictures(subMenu, road);
    settle(subMenu);
    subMenu = walkSubMenu(subMenu, road);
    walkOutro(button(subMenu, QStringLiteral("子目录退出按钮")));
    return true;
}

bool RoadWalker::pressable(const QWidget* control, const QString& element)
{
    if (!control || !control->isVisibleTo(control->window()))
        return false;
    if (placeCanReach(control))
        return true;
    m_inspector.cannotBePressed(element, control->objectName());
    return false;
}

int RoadWalker::introRoad()
{
    if (m_introRoad < 0)
        m_introRoad = m_inspector.addRoad(QStringLiteral("intro"), QStringLiteral("intro"));
    return m_introRoad;
}

MainMenuWindow* RoadWalker::walkStart()
{
    m_inspector.beginRoad(QStringLiteral("start"), QStringLiteral("start"));
    // The intro runs inside the start sequence: what happens while it stands is the intro's.
    m_inspector.setDetour([this] { return liveWindow<IntroWindow>() ? introRoad() : -1; });
    m_watchingIntro = true;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [] {
        if (IntroWindow* intro = liveWindow<IntroWindow>())
            intro->close();
    });
    watchdog.start(IntroWatchdogMs);
    MainMenuWindow* mainMenu = loadStartWindow(m_context);
    watchdog.stop();
    m_watchingIntro = false;
    m_inspector.setDetour(nullptr);
    // An intro whose close time ran out before it was closed here still had its pictures loaded.
    if (m_introRoad >= 0)
        m_inspector.endRoad(m_introRoad);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return mainMenu;
}

bool RoadWalker::eventFilter(QObject* watched, QEvent* event)
{
    // Nobody looks at the windows: giving them a surface and drawing them would only cost time.
    if (event->type() == QEvent::Polish) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
            widget->setAttribute(Qt::WA_DontShowOnScreen);
    }
    if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
        return true;
    if (m_watchingIntro && event->type() == QEvent::Show) {
        if (auto* intro = qobject_cast<IntroWindow*>(watched)) {
            introRoad();
            const QPointer<IntroWindow> guard(intro);
            QTimer::singleShot(0, this, [this, guard] { closeIntroWhenStarted(guard, SettleTurns); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void RoadWalker::closeIntroWhenStarted(QPointer<IntroWindow> intro, int turnsLeft)
{
    if (!intro || intro->isBeingDestroyed())
        return;
    if (!intro->firstActivationDone() && turnsLeft > 0) {
        QTimer::singleShot(0, this, [this, intro, turnsLeft] { closeIntroWhenStarted(intro, turnsLeft - 1); });
        return;
    }
    // What the reader's click or the close timer does, without waiting for either.
    m_inspector.endRoad(introRoad());
    intro->close();
}

void RoadWalker::walkMainMenu(MainMenuWindow* mainMenu)
{
    const int road = m_inspector.beginRoad(QStringLiteral("main menu"), QStringLiteral("main menu"));
    m_inspector.adoptPictures(mainMenu, road);
    settle(mainMenu);
    QStringList entries;
    for (int n = 1; n <= MainMenuWindow::EntryCount; ++n) {
        if (pressable(mainMenu->entry(n), u"@1/@2/主目录/主目录" + QString::number(n)))
            entries.append(u"@1/@2/主目录/主目录" + QString::number(n));
    }
    m_inspector.judgeTitles(entries, QStringLiteral("目录 n"), QStringLiteral("第一章"));
    m_inspector.endRoad(road);
    for (int n = 1; n <= MainMenuWindow::EntryCount; ++n) {
        PictureButton* entry = mainMenu->entry(n);
        if (!placeCanReach(entry))
            continue;
        const int subRoad = m_inspector.beginRoad(u"sub-menu " + twoDigits(n), QStringLiteral("sub-menu"));
        click(entry);
        SubMenuWindow* subMenu = liveWindow<SubMenuWindow>();
        if (!subMenu)
            continue;
        settle(subMenu);
        subMenu = walkSubMenu(subMenu, subRoad);
        // Back to the main menu, as the reader goes (or starts again, where the button cannot be pressed).
        PictureButton* back = button(subMenu, QStringLiteral("子目录返回按钮"));
        pressable(back, QStringLiteral("@1/@2/子目录/子目录返回"));
        m_inspector.beginSilentRoad();
        click(back);
        if (SubMenuWindow* left = liveWindow<SubMenuWindow>()) {
            left->destroyWindow();
            mainMenu->show();
        }
        settle(mainMenu);
    }
}

SubMenuWindow* RoadWalker::walkSubMenu(SubMenuWindow* subMenu, int road)
{
    QList<int> entries;
    for (int n = 1; n <= SubMenuWindow::EntryCount; ++n) {
        if (pressable(subMenu->entry(n), u"@1/@2/子目录/子目录" + QString::number(n)))
            entries.append(n);
    }
    m_inspector.endRoad(road);
    if (m_context.state.useContentPage != u"1") {
        // Each entry hands its own file to the shell and the sub-menu stays.
        for (int n : std::as_const(entries))
            click(subMenu->entry(n));
        return subMenu;
    }
    const QString mainNo = m_context.state.currentMainNo;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString page = mainNo + u'-' + twoDigits(entries[i]);
        const int pageRoad = m_inspector.beginRoad(u"page " + page, QStringLiteral("page"));
        if (i == 0) {
            click(subMenu->entry(entries[i]));
        } else {
            // Going back for every entry would load this same sub-menu again and again; the entry's click
            // does no more than this.
            m_context.state.currentSubNo = twoDigits(entries[i]);
            ContentWindow::load(m_context, m_context.mainMenuWindow);
        }
        ContentWindow* window = liveWindow<ContentWindow>();
        if (!window)
            break;
        walkPage(window, page, pageRoad);
        if (i + 1 < entries.size()) {
            m_inspector.beginSilentRoad();
            window->destroyWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            // Back to the sub-menu as the reader goes; that showing was checked when it was walked.
            m_inspector.beginSilentRoad();
            click(button(window, QStringLiteral("内容页返回按钮")));
        }
    }
    subMenu = liveWindow<SubMenuWindow>();
    if (subMenu)
        settle(subMenu);
    return subMenu;
}

void RoadWalker::walkPage(ContentWindow* window, const QString& page, int road)
{
    settle(window);
    // Every page shares the column elements: judged once.
    if (!m_columnTitlesJudged) {
        m_columnTitlesJudged = true;
        QStringList columns;
        for (int n = 1; n <= ContentWindow::ColumnCount; ++n) {
            if (placeCanReach(button(window, u"栏目" + QString::number(n))))
                columns.append(u"@1/@2/内容页/栏目" + QString::number(n));
        }
        m_inspector.judgeTitles(columns, QStringLiteral("栏目 n"), QStringLiteral("原文"));
    }
    const auto walkColumn = [&] {
        if (m_columnShown)
            m_columnShown(*window, m_context.state);
        PictureButton* run = button(window, QStringLiteral("运行按钮"));
        if (pressable(run, QStringLiteral("@1/@2/内容页/运行按钮")))
            click(run);
        m_inspector.endRoad(road);
    };
    walkColumn();
    walkPlayerButtons(window);
    for (int column = 2; column <= ContentWindow::ColumnCount; ++column) {
        PictureButton* columnButton = button(window, u"栏目" + QString::number(column));
        if (!pressable(columnButton, u"@1/@2/内容页/栏目" + QString::number(column)))
            continue;
        road = m_inspector.beginRoad(u"page " + page + u" column " + QString::number(column), QStringLiteral("page"));
        click(columnButton);
        walkColumn();
    }
}

void RoadWalker::walkPlayerButtons(ContentWindow* page)
{
    // Pause, resume and stop load the player's other pictures; they are the same files on every page.
    if (m_playerButtonsWalked)
        return;
    m_playerButtonsWalked = true;
    const int road = m_inspector.currentRoad();
    PictureButton* play = button(page, QStringLiteral("播放按钮"));
    click(play);
    click(play);
    click(button(page, QStringLiteral("停止按钮")));
    m_inspector.endRoad(road);
}

void RoadWalker::walkOutro(PictureButton* exitButton)
{
    if (!exitButton)
        return;
    const int road = m_inspector.beginRoad(QStringLiteral("outro"), QStringLiteral("outro"));
    click(exitButton);
    if (OutroWindow* outro = liveWindow<OutroWindow>())
        settle(outro);
    m_inspector.endRoad(road);
}
