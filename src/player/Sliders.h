#pragma once

#include "PlayerControls.h"

#include <QObject>

class MusicPlayer;
struct AppState;
struct Platform;

// The two hand-made sliders: a knob lying over a track. A press on a track jumps the knob; a press on a
// knob starts a drag that moves it at most one pixel per mouse move. The progress slider seeks in the
// page's music, the volume slider sets the system volume.
class Sliders : public QObject {
    Q_OBJECT
public:
    Sliders(AppState& state, Platform& platform, const PlayerControls& controls, MusicPlayer& player, QObject* parent);

    void startDrag(PictureButton* knob, int x);
    void endDrag();
    void progressDragStep(int x);
    void volumeDragStep(int x);
    void progressJump(int x);
    void volumeJump(int x);
    void applyVolumeFromKnob();
    // Keyboard steps of a twentieth of the track (5 %), back (-1) or forward (1). The knob stays on its track
    // and the music seeks, or the volume is set, from its new left as a drag step does.
    void progressKeyStep(int direction);
    void volumeKeyStep(int direction);
    // The percent a seek starts at, from the progress knob's left.
    int seekPosition() const;
    // The volume for the volume knob's left: unclamped, the volume service clamps.
    int volumeFromKnob() const;
    // What a screen reader hears: how far the music has played by the knob, and the system volume the
    // volume knob stands for, both in whole percent.
    double progressPercent() const;
    double volumePercent() const;

private:
    void seekToKnob();
    void sayKeyStep(PictureButton* knob, double percent);

    AppState& m_state;
    Platform& m_platform;
    PlayerControls m_controls;
    MusicPlayer& m_player;
};
