#include "PulseMediaService.h"

#include "PulseConnection.h"

#include <algorithm>

namespace {
constexpr int progressIntervalMs = 200;
}

PulseMediaService::PulseMediaService(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection)),
      m_page(*m_connection, "page music",
             {[this](unsigned generation) {
                  QMetaObject::invokeMethod(
                      &m_uiContext, [this, generation] { pageEnded(generation); }, Qt::QueuedConnection);
              },
              // The first report comes as soon as there is one, so a start at 40 % shows 40 % before the
              // first tick.
              [this] {
                  QMetaObject::invokeMethod(
                      &m_uiContext, [this] { reportFirst(); }, Qt::QueuedConnection);
              }}),
      m_music(*m_connection, "background music")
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

void PulseMediaService::mp3Play(const MediaSource& source, int percent, QObject* receiver)
{
    m_receiver = receiver;
    // A drag restarts the open file on every mouse move: seek only, keeping file and stream.
    const bool playing = (m_page.isOpen(source.key) && m_page.seek(percent)) || m_page.start(source, percent, false);
    if (!playing) {
        m_progressTimer.stop();
        return;
    }
    m_progressTimer.start();
    // A seek in a file whose length is known reports at once; a new file once its scan is done.
    if (!m_reportQueued) {
        m_reportQueued = true;
        QMetaObject::invokeMethod(
            &m_uiContext,
            [this] {
                m_reportQueued = false;
                reportFirst();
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

void PulseMediaService::musicPlay(int mode, const MediaSource& source)
{
    const bool loop = mode == -1;
    if (m_music.isOpen(source.key) && m_music.isLooping() == loop && m_music.state() == StreamPlayer::State::Playing)
        return;
    m_music.start(source, 0, loop);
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
    m_reportedGeneration = m_page.generation();
    report(percent);
}

void PulseMediaService::reportFirst()
{
    // The start's report and the scan's may come in either order; the later one has nothing new to tell.
    if (m_reportedGeneration != m_page.generation())
        reportProgress();
}

void PulseMediaService::pageEnded(unsigned generation)
{
    if (generation != m_page.generation())
        return;
    m_progressTimer.stop();
    if (m_receiver)
        report(100);
}

void PulseMediaService::report(int percent)
{
    // By name: in the sound module the receiver's class is the program's, not linked in.
    QMetaObject::invokeMethod(m_receiver.data(), "raiseFeedback", Qt::DirectConnection, Q_ARG(int, percent),
                              Q_ARG(int, 0));
}
