#pragma once

class QAbstractButton;
class QWidget;

// Where a mouse click can land, so that keys and a screen reader's press act exactly where a click could.

// Whether the reader's input reaches window now: no modal message or other modal window stands before it.
bool inputReachesWindow(const QWidget* window);
// Whether a click could land on control were its window on screen and free: it is shown within its window and
// enabled, and has some size inside its window. The rule the checker, find and export go by, for what a reader
// can reach.
bool placeCanReach(const QWidget* control);
// Whether a click can land on control now: its place can be reached, it is on screen, and input reaches its
// window.
bool clickCanReach(const QWidget* control);
// Clicks button as the mouse does, where a click can reach it; returns whether it did.
bool clickIfReachable(QAbstractButton* button);
