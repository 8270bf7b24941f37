#pragma once

#include "MediaService.h"
#include "StreamPlayer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class PulseConnection;

// Page music and background music as two streams on the shared PulseAudio connection.
// Lives on the UI thread; progress and the end reach the receiver there.
class PulseMediaService : public MediaService {
public:
    explicit PulseMediaService(std::shared_ptr<PulseConnection> connection);
    ~PulseMediaService() override;

    // The receiver gets (percent, 0).
    void mp3Play(const MediaSource& source, int percent, QObject* receiver) override;
    void mp3Pause() override;
    void mp3Resume() override;
    int mp3State() override;
    // mode -1 loops until musicStop, any other mode plays it once. Asking again for the music that
    // is playing in the same mode lets it play on.
    void musicPlay(int mode, const MediaSource& source) override;
    void musicStop() override;

private:
    void reportProgress();
    void reportFirst();
    void pageEnded(unsigned generation);
    void report(int percent);

    std::shared_ptr<PulseConnection> m_connection;
    // Receives the libpulse thread's end notices; destroyed after the players, it drops those still queued.
    QObject m_uiContext;
    QTimer m_progressTimer;
    QPointer<QObject> m_receiver;
    bool m_reportQueued = false;
    unsigned m_reportedGeneration = 0; // of the page music, told at least once
    StreamPlayer m_page;
    StreamPlayer m_music;
};
