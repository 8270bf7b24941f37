#pragma once

#include "PulseMediaService.h"
#include "PulseVolumeService.h"

#include <memory>

class PulseConnection;

// The real media and volume services, sharing one PulseAudio connection. Make them on the UI thread;
// the connection outlives both services however they are destroyed.
struct PulseServices {
    std::shared_ptr<PulseConnection> connection;
    std::unique_ptr<PulseMediaService> media;
    std::unique_ptr<PulseVolumeService> volume;
};

// Connects in the background and returns at once; without a server both services stay silent.
PulseServices createPulseServices();
