#include "ClickReach.h"

#include "DesignPlace.h"
#include "NestedLoop.h"

#include <QAbstractButton>
#include <QApplication>

bool inputReachesWindow(const QWidget* window)
{
    if (NestedLoop::messageOpen())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return true;
    // A modal window blocks every window but itself and those it owns.
    for (const QWidget* at = window; at; at = at->parentWidget()) {
        if (at == modal)
            return true;
    }
    return false;
}

bool placeCanReach(const QWidget* control)
{
    if (!control || control->isWindow() || !control->isEnabled() || !control->isVisibleTo(control->window()))
        return false;
    // The place as set, as find and the checker read it from start.sml; then what of it each parent below the
    // window leaves showing.
    if (!placeShowsIn(designPlace(control), control->parentWidget()->size()))
        return false;
    QRect showing = control->geometry();
    for (const QWidget* at = control->parentWidget(); !at->isWindow(); at = at->parentWidget())
        showing = showing.translated(at->pos()) & at->parentWidget()->rect();
    return !showing.isEmpty();
}

bool clickCanReach(const QWidget* control)
{
    return placeCanReach(control) && control->isVisible() && inputReachesWindow(control->window());
}

bool clickIfReachable(QAbstractButton* button)
{
    if (!clickCanReach(button))
        return false;
    button->click();
    return true;
}
