/*
 * Builds the connection first and gives both services the same shared pointer to it, so each holds
 * it.
 */
#include "PulseServices.h"

#include "PulseConnection.h"

PulseServices createPulseServices()
{
    PulseServices services;
    services.connection = std::make_shared<PulseConnection>();
    services.media = std::make_unique<PulseMediaService>(services.connection);
    services.volume = std::make_unique<PulseVolumeService>(services.connection);
    return services;
}
