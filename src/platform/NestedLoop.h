#pragma once

class QObject;

// Marks work that runs the event loop inside a handler: a modal message, ProcessEvents. Timers, progress
// reports and clicks run meanwhile and may end a window whose handler is still waiting below. Such a
// window is only hidden; it is deleted once the outermost nested loop has returned, so the handler
// comes back to live objects and can check whether its window is still wanted.
class NestedLoop {
public:
    // A modal message, unlike a turn of pending events, also holds off the reader's input to the windows.
    enum class Kind { Events, Message };
    explicit NestedLoop(Kind kind = Kind::Events);
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

    static bool running();
    // Whether a modal message is open now, at any depth.
    static bool messageOpen();
    // deleteLater now, or when the last nested loop has returned.
    static void deleteWhenSafe(QObject* object);

private:
    Kind m_kind;
};
