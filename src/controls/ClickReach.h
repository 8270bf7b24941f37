#pragma once

class QAbstractButton;
class QWidget;

// Where a mouse click can land, so that keys and a screen reader's press act exactly where a click could.

// Whether the reader's input reaches window now: no modal message or other modal window stands before it.
bool inputReachesWindow(const QWidget* window);
// Whether a click can land on control now: it is shown and enabled, some of it lies inside its window, and
// input reaches its window.
bool clickCanReach(const QWidget* control);
// Clicks button as the mouse does, where a click can reach it; returns whether it did.
bool clickIfReachable(QAbstractButton* button);
