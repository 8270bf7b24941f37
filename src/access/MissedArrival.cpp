#include "MissedArrival.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

void MissedArrival::install()
{
    static MissedArrival observer;
    QAccessible::installActivationObserver(&observer);
}

void MissedArrival::accessibilityActiveChanged(bool active)
{
    QWidget* window = active ? QApplication::activeWindow() : nullptr;
    if (!window)
        return;
    // Called as the bridge turns on; it registers, and learns what the screen reader listens to, once this call
    // has returned.
    QTimer::singleShot(0, window, [this, window] { tellArrival(window); });
}

void MissedArrival::tellArrival(QWidget* window) const
{
    if (!window->isVisible() || !window->isActiveWindow())
        return;
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent activation(window, changed);
    m_tell(&activation);
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    QAccessibleEvent focused(focus, QAccessible::Focus);
    m_tell(&focused);
}
