#pragma once

class QAccessibleEvent;

// What the program tells a screen reader of its own accord, beside what Qt's widgets tell it. Sent through here
// so that a test can hear it where no screen reader listens: Qt passes events on only while one does.
namespace ScreenReaderEvents {

void send(QAccessibleEvent& event);

// Hears every event sent, listening or not; null stops.
using Listener = void (*)(QAccessibleEvent* event);
void setListener(Listener listener);

} // namespace ScreenReaderEvents
