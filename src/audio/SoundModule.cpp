// The sound module's entry: the program loads it with QLibrary once its first window is drawn.
#include "SoundModule.h"

#include "PulseServices.h"

#include <QtGlobal>

namespace {

class PulseModuleServices : public SoundModuleServices {
public:
    PulseModuleServices() : m_services(createPulseServices()) {}
    MediaService& media() override { return *m_services.media; }
    VolumeService& volume() override { return *m_services.volume; }

private:
    PulseServices m_services;
};

} // namespace

extern "C" Q_DECL_EXPORT SoundModuleServices* folio_create_sound_services(int abiVersion)
{
    if (abiVersion != SoundModuleAbiVersion)
        return nullptr;
    return new PulseModuleServices;
}
