/*
 * Turns volume and mute calls into PulseAudio requests on the default sink and waits for the
 * server's answer. A call takes the mainloop lock, lets ensureSink() find or reuse the sink, and
 * hands its operation to runOperation(), which sleeps until a callback on the libpulse thread sets
 * the done flag. The sink index and channel map hold for one connection epoch; a server event or a
 * failed request marks them stale, and the next call asks again.
 */
#include "PulseVolumeService.h"

#include "PulseConnection.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <algorithm>

namespace {

struct SinkQuery {
    PulseConnection* connection;
    bool done = false;
    bool found = false;
    std::uint32_t index = PA_INVALID_INDEX;
    pa_channel_map map{};
};

// Runs once with the sink's data and last at 0, then with last nonzero to close, negative on an
// error. The fields are copied because info is gone once the callback returns.
void sinkInfoArrived(pa_context*, const pa_sink_info* info, int last, void* userdata)
{
    auto* query = static_cast<SinkQuery*>(userdata);
    if (info && !last) {
        query->found = true;
        query->index = info->index;
        query->map = info->channel_map;
    }
    if (last) {
        query->done = true;
        query->connection->signal();
    }
}

struct Completion {
    PulseConnection* connection;
    bool done = false;
    bool success = false;
};

void operationCompleted(pa_context*, int success, void* userdata)
{
    auto* completion = static_cast<Completion*>(userdata);
    completion->done = true;
    completion->success = success;
    completion->connection->signal();
}

bool isLeft(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return true;
    default:
        return false;
    }
}

bool isRight(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return true;
    default:
        return false;
    }
}

pa_volume_t toPulse(int value)
{
    // The product can pass the signed 32-bit range, hence 64 bits. Adding 32767 rounds to the
    // nearest: 65535 gives PA_VOLUME_NORM exactly, and 32768 gives 32769.
    const std::int64_t v = std::clamp(value, 0, 65535);
    return pa_volume_t((v * PA_VOLUME_NORM + 32767) / 65535);
}

} // namespace

PulseVolumeService::PulseVolumeService(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection))
{
}

PulseVolumeService::~PulseVolumeService()
{
    // The callback carries this, so it must be off before the object goes. A context of a later
    // epoch never got it.
    PulseLock lock(*m_connection);
    if (pa_context* context = m_connection->context(); context && m_subscribedEpoch == m_connection->epoch())
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
}

int PulseVolumeService::volumeOpen(int)
{
    PulseLock lock(*m_connection);
    return ensureSink() ? 1 : 0;
}

void PulseVolumeService::volumeSet(int left, int right)
{
    PulseLock lock(*m_connection);
    if (!ensureSink())
        return;
    const pa_cvolume volumes = channelVolumes(m_channelMap, left, right);
    Completion completion{m_connection.get()};
    pa_operation* operation = pa_context_set_sink_volume_by_index(m_connection->context(), m_sinkIndex, &volumes,
                                                                  &operationCompleted, &completion);
    // No answer and a refusal end alike: this change is not retried, and the next call looks the
    // sink up again.
    if (!runOperation(operation, completion.done) || !completion.success)
        sinkFailed();
}

void PulseVolumeService::volumeMute(bool on)
{
    PulseLock lock(*m_connection);
    if (!ensureSink())
        return;
    Completion completion{m_connection.get()};
    pa_operation* operation = pa_context_set_sink_mute_by_index(m_connection->context(), m_sinkIndex, on ? 1 : 0,
                                                                &operationCompleted, &completion);
    if (!runOperation(operation, completion.done) || !completion.success)
        sinkFailed();
}

void PulseVolumeService::volumeClose(int) {}

pa_cvolume PulseVolumeService::channelVolumes(const pa_channel_map& map, int left, int right)
{
    left = std::clamp(left, 0, 65535);
    right = std::clamp(right, 0, 65535);
    pa_cvolume volumes;
    pa_cvolume_init(&volumes);
    volumes.channels = std::min<std::uint8_t>(map.channels, PA_CHANNELS_MAX);
    for (unsigned i = 0; i < volumes.channels; ++i) {
        const pa_channel_position_t position = map.map[i];
        // With left 65535 and right 0, front left gets 65536, front right 0, and a mono channel
        // 32767.
        volumes.values[i] = toPulse(isLeft(position) ? left : isRight(position) ? right : (left + right) / 2);
    }
    return volumes;
}

bool PulseVolumeService::ensureSink()
{
    if (!m_connection->ensureReady())
        return false;
    pa_context* context = m_connection->context();
    const unsigned epoch = m_connection->epoch();
    if (m_sinkEpoch == epoch && !m_sinkStale)
        return true;
    // Once per connection, and before the sink is asked for, so that a change between the two is
    // noticed.
    if (m_subscribedEpoch != epoch) {
        // Server events tell of a new default sink, sink events of the sink's removal.
        pa_context_set_subscribe_callback(context, &PulseVolumeService::eventArrived, this);
        pa_operation* operation = pa_context_subscribe(
            context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK), nullptr, nullptr);
        if (operation)
            pa_operation_unref(operation);
        m_subscribedEpoch = epoch;
    }
    // Marked fresh before asking, so that a change arriving meanwhile marks it stale again.
    m_sinkStale = false;
    // The stale mark is already down, so the epoch must say that nothing is cached; otherwise a
    // failed query would leave the old index in use.
    m_sinkEpoch = 0;
    SinkQuery query{m_connection.get()};
    if (!runOperation(pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", &sinkInfoArrived, &query),
                      query.done) ||
        !query.found || !pa_channel_map_valid(&query.map))
        return false;
    m_sinkIndex = query.index;
    m_channelMap = query.map;
    m_sinkEpoch = epoch;
    return true;
}

// Takes over the reference to operation. done is a reference because the callback changes it while
// waitFor() sleeps.
bool PulseVolumeService::runOperation(pa_operation* operation, const bool& done)
{
    if (!operation)
        return false;
    const bool answered = m_connection->waitFor([&done] { return done; });
    // After a cancel the callback no longer comes; a late answer would write into the caller's
    // finished stack frame.
    if (!answered)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    // A server that takes this long is hung: stop asking it until the back-off has passed.
    if (!answered)
        m_connection->markBroken();
    return answered;
}

void PulseVolumeService::sinkFailed()
{
    m_sinkStale = true;
}

// Runs on the libpulse thread, where waiting for an answer would block the loop that delivers it,
// so it only leaves a mark for ensureSink(). Volume changes arrive as change events of the sink
// and are ignored, so volumeSet() does not spoil its own cache.
void PulseVolumeService::eventArrived(pa_context*, pa_subscription_event_type_t type, std::uint32_t index,
                                      void* userdata)
{
    auto* self = static_cast<PulseVolumeService*>(userdata);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
        (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_REMOVE && index == self->m_sinkIndex))
        self->m_sinkStale = true;
}
