#include "Sliders.h"

#include "AppState.h"
#include "DesignWindow.h"
#include "MessageService.h"
#include "MusicPlayer.h"
#include "NestedLoop.h"
#include "PictureButton.h"
#include "Platform.h"
#include "TextNumber.h"
#include "VolumeService.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <cmath>

namespace {

// The progress drag works with the numbers of the design geometry, whatever start.sml says.
constexpr int ProgressStopX = 340;
constexpr int ProgressLeftLimit = 52;
constexpr int ProgressRightX = 53;
constexpr int ProgressRightLimit = 339;
// The volume drag and jump likewise use the design knob width and two fixed press limits.
constexpr int VolumeRightX = 10;
constexpr int VolumeJumpLow = 13;
constexpr int VolumeJumpHigh = 70;
constexpr double Tolerance = 0.0000001;
// 65535 / 68: a knob 68 pixels right of the track's left gives full volume.
constexpr double VolumePerPixel = 963.75;

void moveKnob(PictureButton* knob, int left)
{
    knob->move(left, knob->y());
}

// The knob's left after a keyboard step: from its place brought onto the track, a twentieth of the track
// back or forward, at most to either end of the track.
int keyStepLeft(int left, int direction, double trackLeft, double trackWidth, double knobWidth)
{
    const int low = truncToInt(trackLeft);
    const int high = qMax(low, truncToInt(std::trunc(trackLeft + trackWidth - knobWidth)));
    const double step = qMax(1.0, std::trunc(trackWidth / 20));
    return truncToInt(qBound(double(low), qBound(low, left, high) + direction * step, double(high)));
}

// Runs pending events; false when the page was left meanwhile (a window-manager close, a report).
bool processPendingEvents(QWidget* knob)
{
    NestedLoop loop;
    // Not user input, so a drag step cannot run inside itself.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const auto* page = qobject_cast<const DesignWindow*>(knob->window());
    return !page || !page->isBeingDestroyed();
}

} // namespace

Sliders::Sliders(AppState& state, Platform& platform, const PlayerControls& controls, MusicPlayer& player,
                 QObject* parent)
    : QObject(parent), m_state(state), m_platform(platform), m_controls(controls), m_player(player)
{
    for (PictureButton* knob : {m_controls.progressKnob, m_controls.volumeKnob}) {
        connect(knob, &PictureButton::leftPressed, this, [this, knob](QPoint at) { startDrag(knob, at.x()); });
        connect(knob, &PictureButton::leftReleased, this, &Sliders::endDrag);
    }
    connect(m_controls.progressKnob, &PictureButton::mouseMoved, this, [this](QPoint at) { progressDragStep(at.x()); });
    connect(m_controls.volumeKnob, &PictureButton::mouseMoved, this, [this](QPoint at) { volumeDragStep(at.x()); });
    connect(m_controls.progressTrack, &PictureButton::leftPressed, this, [this](QPoint at) { progressJump(at.x()); });
    connect(m_controls.volumeTrack, &PictureButton::leftPressed, this, [this](QPoint at) { volumeJump(at.x()); });
}

void Sliders::startDrag(PictureButton* knob, int x)
{
    m_state.sliderDragging = true;
    m_state.dragStartX = x;
    knob->grabMouse();
}

void Sliders::endDrag()
{
    m_state.sliderDragging = false;
    if (QWidget* holder = QWidget::mouseGrabber())
        holder->releaseMouse();
}

int Sliders::seekPosition() const
{
    const double pixelsPerPercent = std::trunc(textToNumber(m_state.progressTrackWidth) / 100);
    if (pixelsPerPercent == 0)
        return 0;
    return truncToInt((m_controls.progressKnob->x() - textToNumber(m_state.progressTrackLeft)) / pixelsPerPercent);
}

void Sliders::seekToKnob()
{
    if (!m_state.currentMusicFile.isEmpty())
        m_player.playMusicFile(seekPosition());
}

void Sliders::progressDragStep(int x)
{
    if (!m_state.sliderDragging || x >= ProgressStopX)
        return;
    PictureButton* knob = m_controls.progressKnob;
    const int left = knob->x();
    if (x < m_state.dragStartX && left >= ProgressLeftLimit)
        moveKnob(knob, left - 1);
    else if (x > ProgressRightX && x > m_state.dragStartX && left < ProgressRightLimit)
        moveKnob(knob, left + 1);
    if (processPendingEvents(knob))
        seekToKnob();
}

void Sliders::volumeDragStep(int x)
{
    const double trackLeft = textToNumber(m_state.volumeTrackLeft);
    const double maxLeft =
        std::trunc(trackLeft + textToNumber(m_state.volumeTrackWidth) - textToNumber(m_state.volumeKnobWidth));
    if (!m_state.sliderDragging || x >= maxLeft)
        return;
    PictureButton* knob = m_controls.volumeKnob;
    const int left = knob->x();
    if (x < m_state.dragStartX && left - (trackLeft - 1) >= -Tolerance)
        moveKnob(knob, left - 1);
    else if (x > VolumeRightX && x > m_state.dragStartX && left - (maxLeft - 1) < -Tolerance)
        moveKnob(knob, left + 1);
    if (processPendingEvents(knob))
        applyVolumeFromKnob();
}

void Sliders::progressJump(int x)
{
    const double trackLeft = textToNumber(m_state.progressTrackLeft);
    const double knobWidth = textToNumber(m_state.progressKnobWidth);
    const double maxLeft = std::trunc(trackLeft + textToNumber(m_state.progressTrackWidth) - knobWidth);
    double left = trackLeft + x;
    if (x >= maxLeft)
        left = maxLeft;
    else if (x - knobWidth < -Tolerance)
        left = trackLeft;
    moveKnob(m_controls.progressKnob, truncToInt(left));
    seekToKnob();
}

void Sliders::volumeJump(int x)
{
    const double trackLeft = textToNumber(m_state.volumeTrackLeft);
    const double knobWidth = textToNumber(m_state.volumeKnobWidth);
    const double maxLeft = std::trunc(trackLeft + textToNumber(m_state.volumeTrackWidth) - knobWidth);
    const double offset = std::trunc(trackLeft - knobWidth);
    m_controls.volumeEcho->setText(QString::number(x));
    double left = x + offset;
    if (x >= VolumeJumpHigh)
        left = maxLeft;
    else if (x < VolumeJumpLow)
        left = trackLeft;
    moveKnob(m_controls.volumeKnob, truncToInt(left));
    applyVolumeFromKnob();
}

void Sliders::progressKeyStep(int direction)
{
    PictureButton* knob = m_controls.progressKnob;
    moveKnob(knob, keyStepLeft(knob->x(), direction, textToNumber(m_state.progressTrackLeft),
                               textToNumber(m_state.progressTrackWidth), textToNumber(m_state.progressKnobWidth)));
    // No pending events run before the seek, unlike a drag step: a progress report would undo the step.
    seekToKnob();
}

void Sliders::volumeKeyStep(int direction)
{
    PictureButton* knob = m_controls.volumeKnob;
    moveKnob(knob, keyStepLeft(knob->x(), direction, textToNumber(m_state.volumeTrackLeft),
                               textToNumber(m_state.volumeTrackWidth), textToNumber(m_state.volumeKnobWidth)));
    applyVolumeFromKnob();
}

int Sliders::volumeFromKnob() const
{
    const double offset = m_controls.volumeKnob->x() - textToNumber(m_state.volumeTrackLeft);
    return truncToInt(std::round(offset * VolumePerPixel));
}

void Sliders::applyVolumeFromKnob()
{
    VolumeService* volume = m_platform.volume;
    if (volume->volumeOpen(4) == 0) {
        m_platform.messages->showMessage(MusicPlayer::VolumeFailedMessage, 48, QString());
        return;
    }
    const int value = volumeFromKnob();
    volume->volumeSet(value, value);
    volume->volumeClose(2);
}
