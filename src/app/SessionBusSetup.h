#pragma once

#include <QByteArray>

#include <chrono>
#include <memory>

// Qt's screen-reader bridge connects to the session bus on the UI thread at the first show and waits for it
// without bound: a bus that accepts and never answers, or a bus autolaunched by a child that stalls, would keep
// the first window away for good. The bus is therefore asked first on a thread of its own, the same questions the
// bridge asks synchronously; a bus that has not answered them by the deadline is closed to Qt for this run, and
// the bridge then starts without it at once.
class SessionBusProbe {
public:
    enum class Answer {
        Pending,     // still waiting for the bus
        Answered,    // connected, registered, and answered every question the bridge asks
        Unreachable, // no session bus named, or it refused, failed or hung up
    };
    using Clock = std::chrono::steady_clock;

    // Starts asking the bus named by the environment at once. Autolaunch (a bus started by a forked child) is
    // never tried: a desktop with a screen reader has a session bus of its own.
    static SessionBusProbe start();
    // Asks the bus at address ("" for none); for tests.
    static SessionBusProbe startAt(const QByteArray& address);

    // The answer once it is known, or Pending when deadline came first.
    Answer waitUntil(Clock::time_point deadline) const;

    struct State;

private:
    explicit SessionBusProbe(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

// The session bus address libdbus would use, autolaunch left out; empty when there is none.
QByteArray sessionBusAddress();

// Waits for probe until deadline (measured from the start of main, so the wait overlaps the start's own work),
// then makes Qt's default session connection: to the bus that answered, or, failing at once, to none. The
// reader's environment is given back right after, so programs handed to the desktop still see their bus. Call
// after the application object exists and before anything is shown.
void settleSessionBus(const SessionBusProbe& probe, SessionBusProbe::Clock::time_point deadline);

// How long a start waits at most for the session bus.
constexpr std::chrono::milliseconds SessionBusPatience{800};
