#pragma once

class FeedbackLabel;
class PictureButton;
class QLineEdit;

// The content page's controls that the music player works on; the page owns them.
struct PlayerControls {
    PictureButton* playButton = nullptr;
    PictureButton* stopButton = nullptr;
    PictureButton* muteButton = nullptr;
    PictureButton* progressTrack = nullptr;
    PictureButton* progressKnob = nullptr;
    PictureButton* volumeTrack = nullptr;
    PictureButton* volumeKnob = nullptr;
    FeedbackLabel* statusLabel = nullptr;
    QLineEdit* musicFileEdit = nullptr;
    QLineEdit* volumeEcho = nullptr; // `问2`: receives the x of a volume jump, read by nothing
};
