/*
 * Drives the page music player: button clicks call the media and volume services, and progress
 * reports move the knob. The play button's tag holds the player's state, "1" playing, "2" paused
 * and "3" stopped, and decides what the next click does. The status line comes instead from the
 * media service's own state, so the service is called first and the line refreshed after it.
 * Reports arrive through the status label, which playMusicFile passes to the service as the
 * receiver.
 */
#include "MusicPlayer.h"

#include "AppState.h"
#include "DesignPlace.h"
#include "FeedbackLabel.h"
#include "MediaService.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "Platform.h"
#include "PublicationMusic.h"
#include "Skin.h"
#include "SpokenNotice.h"
#include "TextNumber.h"
#include "VolumeService.h"

#include <QLineEdit>

#include <cmath>

const QString MusicPlayer::VolumeFailedMessage = QStringLiteral("系统音量打开失败!,您可能听不到声音!");

MusicPlayer::MusicPlayer(AppState& state, Platform& platform, const PlayerControls& controls, QObject* parent)
    : QObject(parent), m_state(state), m_platform(platform), m_controls(controls)
{
    connect(m_controls.playButton, &PictureButton::clicked, this, &MusicPlayer::togglePlayPause);
    connect(m_controls.stopButton, &PictureButton::clicked, this, &MusicPlayer::stop);
    connect(m_controls.muteButton, &PictureButton::clicked, this, &MusicPlayer::toggleMute);
    connect(m_controls.statusLabel, &FeedbackLabel::feedback, this, &MusicPlayer::onProgress);

    m_controls.stopButton->setSpokenName(QStringLiteral("停止"));
    PictureButton* mute = m_controls.muteButton;
    mute->setSpokenName(QStringLiteral("静音"));
    // Checked means sound on: a listener hears "静音" pressed while the sound is off.
    mute->setSpokenPressed([mute] { return !mute->isChecked(); });
}

void MusicPlayer::playMusicFile(int percent)
{
    // The edit field is read anew on each start, also for the replay at the end of a file.
    m_state.currentMusicFile = m_controls.musicFileEdit->text();
    m_platform.media->mp3Play(publicationMusic(m_platform, m_state.currentMusicFile), percent, m_controls.statusLabel);
}

int MusicPlayer::knobStartPosition() const
{
    const double offset = designPlace(m_controls.progressKnob).left - textToNumber(m_state.progressTrackLeft);
    const double width = textToNumber(m_state.progressTrackWidth);
    if (width == 0)
        return 0;
    return truncToInt(offset / width / 100);
}

void MusicPlayer::setPlayPictures(const QString& play, const QString& stop)
{
    // The name "播放按钮1" gives "\jpg\播放按钮1.jpg"; only the Normal picture is replaced.
    loadResourcePicture(m_platform, m_controls.playButton, PictureRole::Normal, u"\\jpg\\" + play + u".jpg");
    loadResourcePicture(m_platform, m_controls.stopButton, PictureRole::Normal, u"\\jpg\\" + stop + u".jpg");
}

void MusicPlayer::setPlayTag(const QString& tag)
{
    m_controls.playButton->setTag(tag);
    // The spoken name is the action a click would perform: "暂停" while playing, "播放" when paused or
    // stopped.
    m_controls.playButton->setSpokenName(tag == u"1" ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

// Changes only the tag and the pictures; it starts no music itself.
void MusicPlayer::showStartedState()
{
    setPlayTag(QStringLiteral("1"));
    setPlayPictures(QStringLiteral("播放按钮1"), QStringLiteral("停止按钮1"));
}

void MusicPlayer::refreshPlaybackStatus()
{
    switch (m_platform.media->mp3State()) {
    case 0: {
        // State 0 covers both a stopped and an ended track; the knob then rests one unit left of
        // the track, at 119 for a left edge of 120.
        setDesignLeft(m_controls.progressKnob, truncToInt(textToNumber(m_state.progressTrackLeft) - 1));
        showStatus(QStringLiteral("等待播放..."));
        break;
    }
    case 1:
        showStatus(QStringLiteral("正在播放..."));
        break;
    case -1:
        showStatus(QStringLiteral("暂停播放..."));
        break;
    default:
        break;
    }
}

void MusicPlayer::showStatus(const QString& text)
{
    // Progress reports come through here too, so without this check the same words would be
    // announced again and again.
    if (m_controls.statusLabel->text() == text)
        return;
    m_controls.statusLabel->setText(text);
    // Said wherever the reader is, as a sighted reader sees the line change.
    SpokenNotice::announce(m_controls.statusLabel, text);
}

void MusicPlayer::togglePlayPause()
{
    const QString tag = m_controls.playButton->tag();
    if (tag == u"1") {
        m_platform.media->mp3Pause();
        refreshPlaybackStatus();
        setPlayPictures(QStringLiteral("播放按钮3"), QStringLiteral("停止按钮2"));
        setPlayTag(QStringLiteral("2"));
    } else if (tag == u"2") {
        m_platform.media->mp3Resume();
        refreshPlaybackStatus();
        setPlayPictures(QStringLiteral("播放按钮2"), QStringLiteral("停止按钮2"));
        setPlayTag(QStringLiteral("1"));
    } else if (tag == u"3") {
        playMusicFile(knobStartPosition());
        refreshPlaybackStatus();
        setPlayPictures(QStringLiteral("播放按钮2"), QStringLiteral("停止按钮2"));
        setPlayTag(QStringLiteral("1"));
    }
}

void MusicPlayer::stop()
{
    // Comes first, so that refreshPlaybackStatus reads the stopped state, resets the knob and
    // shows the waiting text.
    m_platform.media->musicStop();
    refreshPlaybackStatus();
    setPlayTag(QStringLiteral("3"));
    setPlayPictures(QStringLiteral("播放按钮1"), QStringLiteral("停止按钮1"));
}

void MusicPlayer::onProgress(int percent, int)
{
    // Reports during play stop at 99, so 100 means the track has ended.
    if (percent == 100) {
        // The end of the file: play it again from the start, without touching the look of the player.
        playMusicFile(knobStartPosition());
        return;
    }
    const double left = textToNumber(m_state.progressTrackLeft);
    const double width = textToNumber(m_state.progressTrackWidth);
    // 25 percent on a track at 120 with width 200 puts the knob at 25 * 200 / 100 + 120 = 170.
    setDesignLeft(m_controls.progressKnob, truncToInt(percent * width / 100 + left));
    refreshPlaybackStatus();
}

void MusicPlayer::toggleMute()
{
    // Checked means sound on; the click has already flipped it.
    const bool soundOn = m_controls.muteButton->isChecked();
    VolumeService* volume = m_platform.volume;
    // Zero means the system volume cannot be used; then neither volumeMute nor volumeClose is
    // called.
    if (volume->volumeOpen(4) == 0) {
        m_platform.messages->showMessage(VolumeFailedMessage, 48, QString());
        return;
    }
    // volumeMute takes true for silence, the opposite of the checked state.
    volume->volumeMute(!soundOn);
    volume->volumeClose(2);
    // The focused check box is heard by its own state; from the M key the change is said.
    if (!m_controls.muteButton->hasFocus())
        SpokenNotice::announce(m_controls.muteButton,
                               soundOn ? QStringLiteral("静音：关") : QStringLiteral("静音：开"));
}
