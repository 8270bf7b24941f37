#pragma once

#include "PlayerControls.h"

#include <QObject>

struct AppState;
struct Platform;

// The page's music: play/pause/stop with their pictures, the status text, the progress reports that move
// the knob and restart the music at its end, and mute on the system volume.
//
// The only record of the play state is the play button's tag: "1" playing, "2" paused, "3" stopped;
// any other tag makes the play button do nothing.
class MusicPlayer : public QObject {
    Q_OBJECT
public:
    MusicPlayer(AppState& state, Platform& platform, const PlayerControls& controls, QObject* parent);

    // Copies the music path from its edit box and starts it at percent.
    void playMusicFile(int percent);
    // The start position for music started from the knob: 0 for every place on the track.
    int knobStartPosition() const;
    // The play state, and the play button's spoken name with it: the action a press takes.
    void setPlayTag(const QString& tag);
    // The look of freshly started page music: tag "1" and the first pictures.
    void showStartedState();

    void refreshPlaybackStatus();
    void togglePlayPause();
    void stop();
    void onProgress(int percent, int unused);
    void toggleMute();

    static const QString VolumeFailedMessage;

private:
    void setPlayPictures(const QString& play, const QString& stop);
    // Sets the status line and says its change.
    void showStatus(const QString& text);

    AppState& m_state;
    Platform& m_platform;
    PlayerControls m_controls;
};
