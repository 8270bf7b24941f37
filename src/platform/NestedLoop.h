#pragma once

class QObject;

// Marks work that runs the event loop inside a handler: a modal message, ProcessEvents. Timers, progress
// reports and clicks run meanwhile and may end a window whose handler is still waiting below. Such a
// window is only hidden; it is deleted once the outermost nested loop has returned, so the handler
// comes back to live objects and can check whether its window is still wanted.
class NestedLoop {
public:
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

    static bool running();
    // deleteLater now, or when the last nested loop has returned.
    static void deleteWhenSafe(QObject* object);
};
