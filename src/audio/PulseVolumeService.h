#pragma once

#include "VolumeService.h"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/volume.h>

#include <cstdint>
#include <memory>

class PulseConnection;

// The default sink's volume and mute over the shared PulseAudio connection. The sink and its channel map
// are remembered until the server says the default sink changed, so a drag step costs one round trip.
class PulseVolumeService : public VolumeService {
public:
    explicit PulseVolumeService(std::shared_ptr<PulseConnection> connection);
    ~PulseVolumeService() override;

    int volumeOpen(int mode) override;
    void volumeSet(int left, int right) override;
    void volumeMute(bool on) override;
    // The connection stays open: a drag opens and closes on every mouse move.
    void volumeClose(int mode) override;

    // Left-side channels get left, right-side ones right, the others (mono, centre, LFE, ...) the average;
    // each clamped to 0...65535 and mapped linearly onto 0...PA_VOLUME_NORM.
    static pa_cvolume channelVolumes(const pa_channel_map& map, int left, int right);

private:
    // Under the mainloop lock.
    bool ensureSink();
    bool runOperation(pa_operation* operation, const bool& done);
    void sinkFailed();

    static void eventArrived(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                             void* userdata);

    std::shared_ptr<PulseConnection> m_connection;
    // Mainloop lock.
    unsigned m_subscribedEpoch = 0;
    unsigned m_sinkEpoch = 0;
    bool m_sinkStale = true;
    std::uint32_t m_sinkIndex = PA_INVALID_INDEX;
    pa_channel_map m_channelMap{};
};
