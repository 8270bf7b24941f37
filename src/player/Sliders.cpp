#include "Sliders.h"

#include "AppState.h"
#include "DesignPlace.h"
#include "DesignWindow.h"
#include "MessageService.h"
#include "MusicPlayer.h"
#include "NestedLoop.h"
#include "PictureButton.h"
#include "Platform.h"
#include "SpokenNotice.h"
#include "TextNumber.h"
#include "VolumeService.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <algorithm>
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

// The knob's left as the formulas see it: the place set, beyond what the window can show.
int knobLeft(const PictureButton* knob)
{
    return designPlace(knob).left;
}

// left is worked out in double precision, so that no step beyond the ends of int overflows; it is held there.
// A move the reader made: a screen reader hears it. Playback moves the knob with setDesignLeft, unheard.
void moveKnob(PictureButton* knob, double left)
{
    setDesignLeft(knob, truncToInt(left));
    knob->tellValueChange();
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

    // A listener meets each slider as its knob, with the value it stands for; the tracks are only pictures.
    m_controls.progressTrack->setSpokenRole(PictureButton::SpokenRole::Track);
    m_controls.volumeTrack->setSpokenRole(PictureButton::SpokenRole::Track);
    m_controls.progressKnob->setSpokenRole(PictureButton::SpokenRole::Slider);
    m_controls.progressKnob->setSpokenName(QStringLiteral("播放进度"));
    // Reviewing the screen meets the tracks too: they carry their slider's name.
    m_controls.progressTrack->setSpokenName(QStringLiteral("播放进度"));
    m_controls.volumeTrack->setSpokenName(QStringLiteral("音量"));
    m_controls.progressKnob->setSpokenValue([this] { return progressPercent(); });
    m_controls.volumeKnob->setSpokenRole(PictureButton::SpokenRole::Slider);
    m_controls.volumeKnob->setSpokenName(QStringLiteral("音量"));
    m_controls.volumeKnob->setSpokenValue([this] { return volumePercent(); });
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
    return truncToInt((knobLeft(m_controls.progressKnob) - textToNumber(m_state.progressTrackLeft)) / pixelsPerPercent);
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
    const double left = knobLeft(knob);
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
    const double left = knobLeft(knob);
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
    moveKnob(m_controls.progressKnob, left);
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
    moveKnob(m_controls.volumeKnob, left);
    applyVolumeFromKnob();
}

void Sliders::progressKeyStep(int direction)
{
    PictureButton* knob = m_controls.progressKnob;
    moveKnob(knob, keyStepLeft(knobLeft(knob), direction, textToNumber(m_state.progressTrackLeft),
                               textToNumber(m_state.progressTrackWidth), textToNumber(m_state.progressKnobWidth)));
    // No pending events run before the seek, unlike a drag step: a progress report would undo the step.
    seekToKnob();
    sayKeyStep(knob, progressPercent());
}

void Sliders::volumeKeyStep(int direction)
{
    PictureButton* knob = m_controls.volumeKnob;
    moveKnob(knob, keyStepLeft(knobLeft(knob), direction, textToNumber(m_state.volumeTrackLeft),
                               textToNumber(m_state.volumeTrackWidth), textToNumber(m_state.volumeKnobWidth)));
    applyVolumeFromKnob();
    sayKeyStep(knob, volumePercent());
}

void Sliders::sayKeyStep(PictureButton* knob, double percent)
{
    // The focused slider is heard by its own value; from anywhere else the arrow keys' step is said.
    if (!knob->hasFocus())
        SpokenNotice::announce(knob, knob->spokenName() + u' ' + QString::number(qRound(percent)) + u'%');
}

int Sliders::volumeFromKnob() const
{
    const double offset = knobLeft(m_controls.volumeKnob) - textToNumber(m_state.volumeTrackLeft);
    return truncToInt(std::round(offset * VolumePerPixel));
}

double Sliders::progressPercent() const
{
    const double width = textToNumber(m_state.progressTrackWidth);
    if (width <= 0)
        return 0;
    const double offset = knobLeft(m_controls.progressKnob) - textToNumber(m_state.progressTrackLeft);
    return std::clamp(std::round(offset * 100 / width), 0.0, 100.0);
}

double Sliders::volumePercent() const
{
    // What the volume service makes of the knob's value: clamped to 0 ... 65535, linear onto 0 ... 100 %.
    return std::round(std::clamp(volumeFromKnob(), 0, 65535) * 100.0 / 65535);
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
