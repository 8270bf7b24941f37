#pragma once

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <functional>

// One libpulse connection shared by the page music, the background music and the system volume.
// libpulse runs its own thread; every use of the context or a stream holds the mainloop lock.
// Connecting never blocks for longer than the bound below, and after a failure nothing is tried again
// until the back-off has passed, so a missing or hung server costs the UI thread at most a moment.
class PulseConnection {
public:
    static constexpr std::chrono::milliseconds waitBound{1000};
    static constexpr std::chrono::milliseconds retryBackoff{3000};

    // Starts connecting in the background.
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    void lock() { pa_threaded_mainloop_lock(m_mainloop); }
    void unlock() { pa_threaded_mainloop_unlock(m_mainloop); }
    // Wakes every thread waiting on the mainloop; the only thing callbacks may do besides updating state.
    void signal() { pa_threaded_mainloop_signal(m_mainloop, 0); }
    // Under the lock, outside callbacks: waits for a signal.
    void wait() { pa_threaded_mainloop_wait(m_mainloop); }

    // Under the lock, outside callbacks. True when the context is ready, connecting (again) if the
    // back-off allows it. Waits at most waitBound.
    bool ensureReady();
    // Under the lock. The ready context, or null.
    pa_context* context() const;
    // Under the lock. Counts the contexts made so far; state tied to a context remembers it.
    unsigned epoch() const { return m_epoch; }
    // Under the lock: the server stopped answering, drop the context and back off.
    void markBroken();

    // Under the lock, outside callbacks: waits until done() or timeout; the result of done().
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = waitBound);

private:
    using Clock = std::chrono::steady_clock;

    void startConnecting();
    void dropContext();
    static void contextStateChanged(pa_context* context, void* userdata);

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    unsigned m_epoch = 0;
    Clock::time_point m_connectDeadline;
    Clock::time_point m_failedAt;
    bool m_failedOnce = false;
};

// Holds the mainloop lock for a scope.
class PulseLock {
public:
    explicit PulseLock(PulseConnection& connection) : m_connection(connection) { m_connection.lock(); }
    ~PulseLock() { m_connection.unlock(); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    PulseConnection& m_connection;
};
