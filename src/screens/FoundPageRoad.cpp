/*
 * Leads the reader from the current screen to a chosen hit by clicking the buttons on show, one
 * click at a time. Each step looks afresh at which window is visible and at the current entry
 * numbers, clicks one button, and lets after() schedule the next step once the new screen has been
 * activated. On the right page showHit picks the column and selects the hit. Wherever the road
 * ends, at its goal or at a button that cannot be clicked, it goes through finish, which deletes
 * the object.
 */
#include "FoundPageRoad.h"

#include "AppState.h"
#include "ClickReach.h"
#include "ContentWindow.h"
#include "HitSelection.h"
#include "MainMenuWindow.h"
#include "PageTextBox.h"
#include "PictureButton.h"
#include "ScreenContext.h"
#include "ScreenSteps.h"
#include "SubMenuWindow.h"

#include <QApplication>
#include <QTimer>

namespace {

// Back from a page, back from a sub-menu, main entry, sub entry, column: never more.
constexpr int LongestRoad = 6;

// A window already being destroyed may still be listed and visible, so it is passed over;
// otherwise the road could click in the screen it has just left.
template <typename Window> Window* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<Window*>(widget);
        if (window && window->isVisible() && !window->isBeingDestroyed())
            return window;
    }
    return nullptr;
}

// The button, where the reader's click could land on it.
PictureButton* shownButton(const QWidget* window, const QString& name)
{
    auto* button = window->findChild<PictureButton*>(name);
    return clickCanReach(button) ? button : nullptr;
}

} // namespace

FoundPageRoad::FoundPageRoad(ScreenContext& context, PageHit hit, QString query)
    : m_context(context), m_hit(std::move(hit)), m_query(std::move(query))
{
}

void FoundPageRoad::take(ScreenContext& context, const PageHit& hit, const QString& query)
{
    // The road has no parent and nobody keeps a pointer to it: it lives until its own finish.
    auto* road = new FoundPageRoad(context, hit, query);
    // The find window closes first, as the reader's own road starts from the screen below it.
    QTimer::singleShot(0, road, &FoundPageRoad::step);
}

void FoundPageRoad::step()
{
    // The screen waited for has arrived: leaving it now is the road's own next click.
    disconnect(m_arrival);
    disconnect(m_leaving);
    // Six steps may act and the seventh only ends the road, so screens that do not lead on cannot
    // keep it clicking.
    if (++m_steps > LongestRoad)
        return finish();
    const AppState& state = m_context.state;
    const QString main = twoDigits(m_hit.road.main);
    if (ContentWindow* page = shownWindow<ContentWindow>()) {
        // Numbers are compared in their two-digit form, so entry 3 matches "03". A wrong column
        // does not matter yet, as showHit changes it on this page.
        if (state.currentMainNo == main && state.currentSubNo == twoDigits(m_hit.road.sub)) {
            showHit(page);
            return finish();
        }
        PictureButton* back = shownButton(page, QStringLiteral("内容页返回按钮"));
        if (!back)
            return finish();
        back->click();
        return after(shownWindow<SubMenuWindow>());
    }
    if (SubMenuWindow* subMenu = shownWindow<SubMenuWindow>()) {
        if (state.currentMainNo == main) {
            PictureButton* entry = shownButton(subMenu, u"子目录" + QString::number(m_hit.road.sub));
            if (!entry)
                return finish();
            entry->click();
            return after(shownWindow<ContentWindow>());
        }
        PictureButton* back = shownButton(subMenu, QStringLiteral("子目录返回按钮"));
        if (!back)
            return finish();
        back->click();
        // The main menu lives for the whole run and has no new first activation to wait for, so
        // the next step simply follows in the next turn of the event loop.
        QTimer::singleShot(0, this, &FoundPageRoad::step);
        return;
    }
    auto* mainMenu = qobject_cast<MainMenuWindow*>(m_context.mainMenuWindow.data());
    PictureButton* entry = mainMenu && mainMenu->isVisible()
                               ? shownButton(mainMenu, u"主目录" + QString::number(m_hit.road.main))
                               : nullptr;
    if (!entry)
        return finish();
    entry->click();
    after(shownWindow<SubMenuWindow>());
}

void FoundPageRoad::after(DesignWindow* arriving)
{
    if (!arriving)
        return finish();
    // A first activation that is already over will not be signalled again, so waiting for it would
    // leave the road hanging.
    if (arriving->firstActivationDone()) {
        QTimer::singleShot(0, this, &FoundPageRoad::step);
        return;
    }
    m_arrival = connect(arriving, &DesignWindow::firstActivated, this, &FoundPageRoad::step);
    // A screen left before it arrived (the reader left it from one of its messages) ends the road.
    m_leaving = connect(arriving, &DesignWindow::aboutToBeDestroyed, this, &FoundPageRoad::finish);
}

void FoundPageRoad::showHit(ContentWindow* page)
{
    const QString column = QString::number(m_hit.road.column);
    // The click loads the column's text before it returns, so the box below already holds the text
    // to select in.
    if (m_context.state.currentColumnNo != column) {
        if (PictureButton* columnButton = shownButton(page, u"栏目" + column))
            columnButton->click();
    }
    auto* box = page->findChild<PageTextBox*>(QStringLiteral("文本框"));
    if (!box)
        return;
    selectHit(box, foldQuery(m_query), m_hit.ordinal);
    page->activateWindow();
    box->setFocus(Qt::OtherFocusReason);
}

void FoundPageRoad::finish()
{
    disconnect(m_arrival);
    disconnect(m_leaving);
    // Deletion is deferred because finish is called from inside step and from signals, with the
    // object still in use.
    deleteLater();
}
