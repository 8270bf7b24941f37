#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// A one-shape SWF movie: a filled rectangle that slides from the left edge of the stage to the right
// over the movie's frames. Players loop it, so it keeps moving.
struct SwfAnimation {
    QSize stage{640, 480}; // pixels
    QSize shape{120, 120}; // pixels
    int frames = 48;
    double framesPerSecond = 24.0;
    quint32 fillRgb = 0xff0000;
    quint32 backgroundRgb = 0x102040;
};

// Largest stage side the format's players accept.
inline constexpr int SwfMaxStageSide = 2880;
inline constexpr int SwfMaxFrames = 16000;

// Empty string when the animation can be written, else why not.
QString validateSwfAnimation(const SwfAnimation& animation);
// The movie's bytes (uncompressed "FWS"); empty for an animation that does not validate.
QByteArray writeSwf(const SwfAnimation& animation);
