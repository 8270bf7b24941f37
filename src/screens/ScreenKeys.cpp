#include "ScreenKeys.h"

#include "ClickReach.h"
#include "HeldKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

ScreenKeys::ScreenKeys(QWidget* window) : QObject(window), m_window(window)
{
    HeldKeys::watch();
    window->installEventFilter(this);
}

void ScreenKeys::addButton(QKeyCombination key, QAbstractButton* button)
{
    QPointer<QAbstractButton> target(button);
    addAction(key, [target] {
        if (target)
            clickIfReachable(target);
    });
}

void ScreenKeys::addAction(QKeyCombination key, std::function<void()> action)
{
    m_bindings.append({key, std::move(action), false});
}

void ScreenKeys::addHeldAction(QKeyCombination key, std::function<void()> action)
{
    m_bindings.append({key, std::move(action), true});
}

void ScreenKeys::addExitButton(QAbstractButton* button)
{
    addButton(QKeyCombination(Qt::ControlModifier, Qt::Key_Q), button);
}

void ScreenKeys::addReturnButton(QAbstractButton* button)
{
    addButton(QKeyCombination(Qt::Key_Escape), button);
}

void ScreenKeys::commandsOver(QWidget* control)
{
    m_typingControl = control;
    control->installEventFilter(this);
}

bool ScreenKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The typing control keeps its plain keys; what it does with Alt+2 (type a "2") is not what the reader meant.
    if (watched == m_typingControl && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
        return false;
    if (!handle(*key))
        return false;
    key->accept();
    return true;
}

bool ScreenKeys::handle(const QKeyEvent& event)
{
    // The keypad's digits and arrows count as the main ones.
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    for (const Binding& binding : m_bindings) {
        if (binding.key != pressed)
            continue;
        // While a message is open the window takes no keys, as it takes no clicks.
        if (!inputReachesWindow(m_window))
            return true;
        // A held Escape must not leave one screen after another.
        if (HeldKeys::heldSinceBefore(event, m_window) || (HeldKeys::isRepeat(event) && !binding.repeats))
            return true;
        // The action may destroy the window and with it these bindings.
        const std::function<void()> action = binding.action;
        action();
        return true;
    }
    return false;
}
