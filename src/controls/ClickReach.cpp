#include "ClickReach.h"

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

bool clickCanReach(const QWidget* control)
{
    // The visible region is empty for a hidden control, one of no size and one wholly outside its window.
    return control && control->isVisible() && control->isEnabled() && !control->visibleRegion().isEmpty() &&
           inputReachesWindow(control->window());
}

bool clickIfReachable(QAbstractButton* button)
{
    if (!clickCanReach(button))
        return false;
    button->click();
    return true;
}
