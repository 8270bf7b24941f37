#pragma once

#include "ResourceStream.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

// Music as the sound module reads it: opened where it plays, as often as it needs (the length is scanned on a
// stream of its own), on its own threads. key names the music: the same key is the same music.
struct MediaSource {
    QString key;
    // Null when the music cannot be read.
    std::function<std::unique_ptr<ResourceStream>()> open;
};

// Page music and background music.
class MediaService {
public:
    virtual ~MediaService() = default;
    // Replaces the page music and starts source at percent of its length. The receiver, an object with a
    // raiseFeedback(int, int) slot, gets the percent played (0-99) a few times a second on the UI thread, then
    // exactly one 100 at the end. Restarting the music already open only seeks.
    virtual void mp3Play(const MediaSource& source, int percent, QObject* receiver) = 0;
    virtual void mp3Pause() = 0;
    virtual void mp3Resume() = 0;
    // 0 nothing playing, 1 playing, -1 paused.
    virtual int mp3State() = 0;
    // Background music; mode -1 loops until musicStop.
    virtual void musicPlay(int mode, const MediaSource& source) = 0;
    // Stops all sound, the page music included.
    virtual void musicStop() = 0;
};

// A machine without sound.
class SilentMediaService : public MediaService {
public:
    void mp3Play(const MediaSource&, int, QObject*) override {}
    void mp3Pause() override {}
    void mp3Resume() override {}
    int mp3State() override { return 0; }
    void musicPlay(int, const MediaSource&) override {}
    void musicStop() override {}
};
