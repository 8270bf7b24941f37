#include "PulseMediaService.h"

#include "FeedbackLabel.h"
#include "PulseConnection.h"

#include <algorithm>

namespace {
constexpr int progressIntervalMs = 200;
}

PulseMediaService::PulseMediaService(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection)),
      m_page(*m_connection, "page music",
             [this](unsigned generation) {
                 QMetaObject::invokeMethod(
                     &m_uiContext, [this, generation] { pageEnded(generation); }, Qt::QueuedConnection);
             }),
      m_music(*m_connection, "background music", nullptr)
{
    m_progressTimer.setInterval(progressIntervalMs);
    QObject::connect(&m_progressTimer, &QTimer::timeout, &m_uiContext, [this] { reportProgress(); });
}

PulseMediaService::~PulseMediaService()
{
    // Stop the streams before the context object goes, so no end notice is posted to a dead object.
    m_page.stop();
    m_music.stop();
}

void PulseMediaService::mp3Play(const QString& path, int percent, FeedbackLabel* receiver)
{
    m_receiver = receiver;
    // A drag restarts the open file on every mouse move: seek only, keeping file and stream.
    const bool playing = (m_page.isOpen(path) && m_page.seek(percent)) || m_page.start(path, percent, false);
    if (!playing) {
        m_progressTimer.stop();
        return;
    }
    m_progressTimer.start();
    // The first report comes at once, so a start at 40 % shows 40 % before the first tick.
    if (!m_reportQueued) {
        m_reportQueued = true;
        QMetaObject::invokeMethod(
            &m_uiContext,
            [this] {
                m_reportQueued = false;
                reportProgress();
            },
            Qt::QueuedConnection);
    }
}

void PulseMediaService::mp3Pause()
{
    m_page.pause();
}

void PulseMediaService::mp3Resume()
{
    m_page.resume();
}

int PulseMediaService::mp3State()
{
    switch (m_page.state()) {
    case StreamPlayer::State::Playing:
        return 1;
    case StreamPlayer::State::Paused:
        return -1;
    case StreamPlayer::State::Stopped:
    case StreamPlayer::State::Ended:
        break;
    }
    return 0;
}

void PulseMediaService::musicPlay(int mode, const QString& path)
{
    const bool loop = mode == -1;
    if (m_music.isOpen(path) && m_music.isLooping() == loop && m_music.state() == StreamPlayer::State::Playing)
        return;
    m_music.start(path, 0, loop);
}

void PulseMediaService::musicStop()
{
    m_progressTimer.stop();
    m_page.stop();
    m_music.stop();
}

void PulseMediaService::reportProgress()
{
    const StreamPlayer::Progress progress = m_page.progress();
    switch (progress.state) {
    case StreamPlayer::State::Stopped:
        // Also when the server went away: let go of the dead stream and the file.
        m_page.stop();
        m_progressTimer.stop();
        return;
    case StreamPlayer::State::Ended:
        m_progressTimer.stop();
        return;
    case StreamPlayer::State::Paused:
        return;
    case StreamPlayer::State::Playing:
        break;
    }
    if (!m_receiver || progress.lengthFrames <= 0)
        return;
    // 100 belongs to the end alone.
    const int percent = int(std::clamp<std::int64_t>(progress.playedFrames * 100 / progress.lengthFrames, 0, 99));
    m_receiver->raiseFeedback(percent, 0);
}

void PulseMediaService::pageEnded(unsigned generation)
{
    if (generation != m_page.generation())
        return;
    m_progressTimer.stop();
    if (m_receiver)
        m_receiver->raiseFeedback(100, 0);
}
