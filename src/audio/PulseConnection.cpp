/*
 * Keeps one libpulse context alive on a threaded mainloop and replaces it after a failure, but not
 * before a back-off has passed. The constructor starts connecting without waiting; ensureReady
 * later waits for the result, drops dead contexts and starts new ones. State changes arrive on the
 * mainloop thread, where the callback only notes a failure and signals. Waiting threads wake on
 * that signal and check their condition again, all under the mainloop lock.
 */
#include "PulseConnection.h"

#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <cstdlib>

namespace {

bool isFinal(pa_context_state_t state)
{
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

struct WaitTimer {
    PulseConnection* connection;
    bool fired = false;
};

// Runs on the mainloop thread; the signal is needed because waitFor sleeps until one comes.
void waitTimerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* timer = static_cast<WaitTimer*>(userdata);
    timer->fired = true;
    timer->connection->signal();
}

} // namespace

PulseConnection::PulseConnection()
{
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        std::abort();
    pa_threaded_mainloop_set_name(m_mainloop, "folio-pulse");
    if (pa_threaded_mainloop_start(m_mainloop) < 0)
        std::abort();
    // The mainloop thread is already running here, so the context may only be set up under the
    // lock.
    PulseLock lock(*this);
    startConnecting();
}

PulseConnection::~PulseConnection()
{
    lock();
    dropContext();
    // The lock must be released before stopping, which waits for the mainloop thread, and that
    // thread needs the lock to finish.
    unlock();
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

bool PulseConnection::ensureReady()
{
    // The state callback noted when it failed, which starts the back-off.
    if (m_context && isFinal(pa_context_get_state(m_context)))
        dropContext();
    if (!m_context) {
        // With a failure at 0 s, a call at 2 s returns false at once and a call at 3 s tries
        // again.
        if (m_failedOnce && Clock::now() - m_failedAt < retryBackoff)
            return false;
        startConnecting();
        if (!m_context)
            return false;
    }
    if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;

    // The deadline dates from the start of connecting: a call 700 ms later waits at most 300 ms.
    // Once it has passed, the state is checked without waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_connectDeadline - Clock::now());
    waitFor(
        [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || isFinal(state);
        },
        std::max(left, std::chrono::milliseconds(0)));
    if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    // Failed, or no answer in time: a hung server would keep libpulse waiting for 30 s.
    markBroken();
    return false;
}

pa_context* PulseConnection::context() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY ? m_context : nullptr;
}

void PulseConnection::markBroken()
{
    dropContext();
    m_failedOnce = true;
    m_failedAt = Clock::now();
}

bool PulseConnection::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Checked before the timeout, so a timeout of zero or less makes this a plain test.
    if (done())
        return true;
    if (timeout <= std::chrono::milliseconds(0))
        return false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    WaitTimer timer{this};
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(std::chrono::microseconds(timeout).count()));
    pa_time_event* event = api->time_new(api, &when, &waitTimerFired, &timer);
    // Signals wake every waiter for whatever reason, so each wake-up tests the condition and the
    // timer again.
    while (!done() && !timer.fired)
        wait();
    // The event points to a timer on this stack, so it has to be freed before returning.
    api->time_free(event);
    return done();
}

void PulseConnection::startConnecting()
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    m_context = pa_context_new(api, "folio");
    if (!m_context) {
        markBroken();
        return;
    }
    // Counted only once a context exists, so state remembered from an earlier one can be told
    // apart.
    ++m_epoch;
    m_connectDeadline = Clock::now() + waitBound;
    pa_context_set_state_callback(m_context, &PulseConnection::contextStateChanged, this);
    // A null server honours PULSE_SERVER; no autospawn, a player must not start a sound server.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        markBroken();
}

void PulseConnection::dropContext()
{
    if (!m_context)
        return;
    // Callbacks go first: disconnecting ends the context, and the state callback would record a
    // deliberate drop as a failure and start the back-off.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    // Wakes waiters so that they notice the context is gone.
    signal();
}

void PulseConnection::contextStateChanged(pa_context* context, void* userdata)
{
    auto* self = static_cast<PulseConnection*>(userdata);
    // Only notes the time of the failure; the dead context stays until ensureReady drops it.
    if (isFinal(pa_context_get_state(context))) {
        self->m_failedOnce = true;
        self->m_failedAt = Clock::now();
    }
    self->signal();
}
