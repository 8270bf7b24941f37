#pragma once

class MediaService;
class VolumeService;

// The sound module's side: the media and volume services over one sound-server connection. The module links
// no code of the program; it knows progress receivers only as objects with a raiseFeedback(int, int) slot.
class SoundModuleServices {
public:
    virtual ~SoundModuleServices() = default;
    virtual MediaService& media() = 0;
    virtual VolumeService& volume() = 0;
};

inline constexpr int SoundModuleAbiVersion = 2;
// The module's factory: nullptr for another host version.
using SoundModuleFactory = SoundModuleServices* (*)(int abiVersion);
inline constexpr char SoundModuleFactoryName[] = "folio_create_sound_services";
inline constexpr char SoundModuleName[] = "folio_sound";
