#include "SessionBusSetup.h"

#include <QDBusConnection>
#include <QList>

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr const char* AddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// An address of no transport: libdbus refuses it at once, without trying anything.
constexpr const char* NoBus = "disabled:";

// The reader's own value of the variable, before the start touched it.
std::optional<QByteArray>& readersAddress()
{
    static std::optional<QByteArray> address;
    return address;
}
bool& addressReplaced()
{
    static bool replaced = false;
    return replaced;
}

void giveBackReadersAddress()
{
    if (!addressReplaced())
        return;
    if (readersAddress())
        setenv(AddressVariable, readersAddress()->constData(), 1);
    else
        unsetenv(AddressVariable);
    addressReplaced() = false;
}

// Sends message and waits for its reply; an error reply is an answer too. owned, when given, gets the reply's
// boolean.
bool call(DBusConnection* connection, DBusMessage* message, dbus_bool_t* owned = nullptr)
{
    if (!message)
        return false;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(connection, message, DBUS_TIMEOUT_USE_DEFAULT, &error);
    dbus_message_unref(message);
    const bool answered = reply || (dbus_error_is_set(&error) && !dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) &&
                                    !dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT) &&
                                    !dbus_error_has_name(&error, DBUS_ERROR_DISCONNECTED));
    dbus_error_free(&error);
    if (reply && owned && !dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, owned, DBUS_TYPE_INVALID))
        *owned = false;
    if (reply)
        dbus_message_unref(reply);
    return answered;
}

DBusMessage* propertyQuestion(const char* name)
{
    DBusMessage* message =
        dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", DBUS_INTERFACE_PROPERTIES, "Get");
    const char* interface = "org.a11y.Status";
    if (message &&
        !dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        dbus_message_unref(message);
        return nullptr;
    }
    return message;
}

// What the bridge asks while the first window waits: registration, whether the accessibility bus is there, and
// whether a screen reader wants it.
bool answersTheBridge(DBusConnection* connection)
{
    DBusError error;
    dbus_error_init(&error);
    const bool registered = dbus_bus_register(connection, &error);
    dbus_error_free(&error);
    if (!registered)
        return false;
    const char* service = "org.a11y.Bus";
    DBusMessage* owner =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner");
    if (owner)
        dbus_message_append_args(owner, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
    dbus_bool_t owned = false;
    if (!call(connection, owner, &owned))
        return false;
    // Only asked of a running service, as the bridge does: asking would start one.
    return !owned || (call(connection, propertyQuestion("ScreenReaderEnabled")) &&
                      call(connection, propertyQuestion("IsEnabled")));
}

} // namespace

struct SessionBusProbe::State {
    std::mutex mutex;
    std::condition_variable known;
    Answer answer = Answer::Pending;

    void tell(Answer value)
    {
        {
            std::lock_guard lock(mutex);
            answer = value;
        }
        known.notify_all();
    }
};

QByteArray sessionBusAddress()
{
    if (const char* named = std::getenv(AddressVariable)) {
        QList<QByteArray> kept;
        for (const QByteArray& entry : QByteArray(named).split(';')) {
            if (!entry.trimmed().isEmpty() && !entry.trimmed().startsWith("autolaunch:"))
                kept.append(entry);
        }
        return kept.join(';');
    }
    // Where libdbus looks next, on a systemd desktop: a socket of this user's in the runtime folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const QByteArray socket = QByteArray(runtime) + "/bus";
    struct stat status {};
    if (stat(socket.constData(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != geteuid())
        return {};
    char* escaped = dbus_address_escape_value(socket.constData());
    if (!escaped)
        return {};
    const QByteArray address = "unix:path=" + QByteArray(escaped);
    dbus_free(escaped);
    return address;
}

SessionBusProbe SessionBusProbe::start()
{
    // Before any thread runs: from here on the variable exists, so replacing it later leaves the environment's
    // table where a thread inside libdbus may be reading it.
    const char* named = std::getenv(AddressVariable);
    readersAddress() = named ? std::optional<QByteArray>(QByteArray(named)) : std::nullopt;
    const QByteArray address = sessionBusAddress();
    if (!named) {
        setenv(AddressVariable, address.isEmpty() ? NoBus : address.constData(), 1);
        addressReplaced() = true;
    }
    return startAt(address);
}

SessionBusProbe SessionBusProbe::startAt(const QByteArray& address)
{
    auto state = std::make_shared<State>();
    if (address.isEmpty()) {
        state->answer = Answer::Unreachable;
        return SessionBusProbe(state);
    }
    // Detached: a bus that never answers keeps this thread waiting until the program ends, and nothing else.
    std::thread([state, address] {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(address.constData(), &error);
        dbus_error_free(&error);
        if (!connection) {
            state->tell(Answer::Unreachable);
            return;
        }
        dbus_connection_set_exit_on_disconnect(connection, false);
        const bool answered = answersTheBridge(connection);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        state->tell(answered ? Answer::Answered : Answer::Unreachable);
    }).detach();
    return SessionBusProbe(state);
}

SessionBusProbe::Answer SessionBusProbe::waitUntil(Clock::time_point deadline) const
{
    std::unique_lock lock(m_state->mutex);
    m_state->known.wait_until(lock, deadline, [this] { return m_state->answer != Answer::Pending; });
    return m_state->answer;
}

void settleSessionBus(const SessionBusProbe& probe, SessionBusProbe::Clock::time_point deadline)
{
    const SessionBusProbe::Answer answer = probe.waitUntil(deadline);
    if (answer != SessionBusProbe::Answer::Answered) {
        setenv(AddressVariable, NoBus, 1);
        addressReplaced() = true;
    }
    // Qt keeps its default connection for the whole run. Made now, while the environment names the bus that
    // answered, or none, it is at once connected or failed, and the bridge later finds it as it is.
    QDBusConnection::sessionBus();
    if (answer == SessionBusProbe::Answer::Pending)
        std::fprintf(stderr,
                     "folio: the session bus did not answer within %lld ms; screen readers cannot follow this run\n",
                     static_cast<long long>(SessionBusPatience.count()));
    giveBackReadersAddress();
}
