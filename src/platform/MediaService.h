#pragma once

#include <QString>

class FeedbackLabel;

// Page music and background music.
class MediaService {
public:
    virtual ~MediaService() = default;
    // Replaces the page music and starts path at percent of its length. The receiver gets the percent
    // played (0-99) a few times a second on the UI thread, then exactly one 100 at the end.
    // Restarting the file already open only seeks.
    virtual void mp3Play(const QString& path, int percent, FeedbackLabel* receiver) = 0;
    virtual void mp3Pause() = 0;
    virtual void mp3Resume() = 0;
    // 0 nothing playing, 1 playing, -1 paused.
    virtual int mp3State() = 0;
    // Background music; mode -1 loops until musicStop.
    virtual void musicPlay(int mode, const QString& path) = 0;
    // Stops all sound, the page music included.
    virtual void musicStop() = 0;
};

// A machine without sound.
class SilentMediaService : public MediaService {
public:
    void mp3Play(const QString&, int, FeedbackLabel*) override {}
    void mp3Pause() override {}
    void mp3Resume() override {}
    int mp3State() override { return 0; }
    void musicPlay(int, const QString&) override {}
    void musicStop() override {}
};
