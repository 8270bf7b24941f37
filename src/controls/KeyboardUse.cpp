/*
 * An event filter on the application sets one shared flag at key presses and clears it at mouse
 * presses, repainting the focused widget when the flag changes.
 */
#include "KeyboardUse.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
bool keyboardActive = false;
} // namespace

KeyboardUse::KeyboardUse(QObject* parent) : QObject(parent) {}

bool KeyboardUse::active()
{
    return keyboardActive;
}

void KeyboardUse::watch()
{
    static KeyboardUse* watcher = nullptr;
    // Before the application exists nothing is installed, and a later call can still do it.
    if (watcher || !qApp)
        return;
    watcher = new KeyboardUse(qApp);
    qApp->installEventFilter(watcher);
}

bool KeyboardUse::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setActive(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        setActive(false);
        break;
    default:
        break;
    }
    // The event goes on to its receiver.
    return false;
}

void KeyboardUse::setActive(bool active)
{
    if (keyboardActive == active)
        return;
    keyboardActive = active;
    // The focused control draws its ring, or stops drawing it.
    if (QWidget* focused = QApplication::focusWidget())
        focused->update();
}
