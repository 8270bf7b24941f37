#pragma once

#include <QAccessible>

// The screen-reader bridge hears from the session bus only after the first window is on screen (the start does
// not wait for it), so that window can be activated before a screen reader listens and its arrival go unsaid.
// When the bridge comes up while a window is active, that window's activation and focus are told once more.
class MissedArrival : public QAccessible::ActivationObserver {
public:
    using Tell = void (*)(QAccessibleEvent*);

    // tell passes an event on to the bridge.
    explicit MissedArrival(Tell tell = &QAccessible::updateAccessibility) : m_tell(tell) {}

    // Observes the bridge for the whole program.
    static void install();

    void accessibilityActiveChanged(bool active) override;

private:
    void tellArrival(QWidget* window) const;

    Tell m_tell;
};
