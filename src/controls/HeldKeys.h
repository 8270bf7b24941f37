#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Which key presses only continue a key held down. Platforms tell it differently: most mark the repeated
// presses, some send a release and a press of the same moment for each repeat (X11 when its queue lags,
// Xvfb). A key held down acts once per window: its repeats are no new presses, and a window shown while it
// was held leaves it alone until it is pressed anew.
class HeldKeys : public QObject {
    Q_OBJECT
public:
    // Starts watching the keys the windows receive, and when each window is shown; later calls do nothing.
    static void watch();
    // Whether press repeats a key held down rather than pressing it anew.
    static bool isRepeat(const QKeyEvent& press);
    // Whether the key of press has been held down since before window was last shown.
    static bool heldSinceBefore(const QKeyEvent& press, const QWidget* window);
    // A new press of its key since window was shown: neither a repeat nor held from before.
    static bool isNewPressIn(const QKeyEvent& press, const QWidget* window)
    {
        return !isRepeat(press) && !heldSinceBefore(press, window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HeldKeys(QObject* parent);
};
