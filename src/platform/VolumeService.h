#pragma once

// The system volume: the default output of the sound server.
class VolumeService {
public:
    virtual ~VolumeService() = default;
    // Nonzero when the system volume can be used. Cheap: called on every drag step.
    virtual int volumeOpen(int mode) = 0;
    // Clamps each channel to 0...65535, mapped linearly onto the output's channels.
    virtual void volumeSet(int left, int right) = 0;
    virtual void volumeMute(bool on) = 0;
    virtual void volumeClose(int mode) = 0;
};

// A machine without a sound server.
class NoVolumeService : public VolumeService {
public:
    int volumeOpen(int) override { return 0; }
    void volumeSet(int, int) override {}
    void volumeMute(bool) override {}
    void volumeClose(int) override {}
};
