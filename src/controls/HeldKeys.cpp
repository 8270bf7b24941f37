#include "HeldKeys.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

namespace {

// One key as the windows received it.
struct Hold {
    quint64 pressNumber = 0; // the new press that began the hold; 0 when it began before the watching
    bool down = false;
    bool repeating = false; // the last press only continued the hold
    ulong pressedAt = 0;    // the platform's time of the last press
    ulong releasedAt = 0;   // and of the last release, 0 when unknown
};

QHash<int, Hold> holds;
// New presses so far; a window remembers the count at which it was last shown.
quint64 newPresses = 0;
const char* const ShownAtPress = "heldKeysShownAtPress";

void pressed(const QKeyEvent& event)
{
    Hold& hold = holds[event.key()];
    // A repeat by the platform's mark, or a release and a press of one moment. A press without a release seen
    // before it is a new one: the release of a press that closed its window goes to no window of ours.
    const bool repeat = event.isAutoRepeat() || (event.timestamp() != 0 && event.timestamp() == hold.releasedAt);
    if (!repeat)
        hold.pressNumber = ++newPresses;
    hold.down = true;
    hold.repeating = repeat;
    hold.pressedAt = event.timestamp();
}

void released(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return;
    Hold& hold = holds[event.key()];
    hold.down = false;
    hold.releasedAt = event.timestamp();
}

// The hold this press belongs to, or null when the press did not pass through a window (sent straight to a
// widget): nothing is known of it then, and it counts as new.
const Hold* holdOf(const QKeyEvent& press)
{
    const auto found = holds.constFind(press.key());
    if (found == holds.constEnd() || !found->down || found->pressedAt != press.timestamp())
        return nullptr;
    return &*found;
}

} // namespace

HeldKeys::HeldKeys(QObject* parent) : QObject(parent) {}

void HeldKeys::watch()
{
    static HeldKeys* watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new HeldKeys(qApp);
    qApp->installEventFilter(watcher);
}

bool HeldKeys::isRepeat(const QKeyEvent& press)
{
    if (press.isAutoRepeat())
        return true;
    const Hold* hold = holdOf(press);
    return hold && hold->repeating;
}

bool HeldKeys::heldSinceBefore(const QKeyEvent& press, const QWidget* window)
{
    const Hold* hold = holdOf(press);
    if (!hold || !window)
        return false;
    return hold->pressNumber <= window->property(ShownAtPress).toULongLong();
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Each key event of the platform reaches its window once, and then the widgets it passes through.
        if (watched->isWindowType()) {
            const auto& key = *static_cast<const QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress)
                pressed(key);
            else
                released(key);
        }
        break;
    case QEvent::Show:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            watched->setProperty(ShownAtPress, QVariant::fromValue(newPresses));
        break;
    default:
        break;
    }
    return false;
}
