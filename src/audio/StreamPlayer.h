#pragma once

#include "MediaService.h"
#include "Mp3Decoder.h"

#include <QString>

#include <pulse/stream.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class PulseConnection;

// One playback stream fed from one MP3 source by its own decoding thread.
//
// Starting reads only the first frames; a scanning thread reads a stream of its own whole for the exact length
// meanwhile. Until the length is known the player reports none, and a start or seek beyond the beginning
// waits for it: a start at 0 sounds at once, however large the file.
//
// Locks: the decoder mutex guards the decoder, the mainloop lock guards the stream and the play state; which
// file is open changes only with both held, decoder mutex first. A seek takes the mainloop lock alone: it
// flushes the stream and starts a new generation, and the decoding thread moves the decoder to the
// generation's start frame before it decodes on. That thread never holds both locks, decodes without the
// mainloop lock, and drops what it decoded when the generation moved on meanwhile, so no stale sound plays.
// The scanning thread publishes the length under the mainloop lock. The public functions are for one thread,
// the UI thread.
class StreamPlayer {
public:
    enum class State {
        Stopped, // nothing open, or the stream died with its server
        Playing,
        Paused,
        Ended, // played to the end; file and (corked) stream stay open for a restart
    };
    struct Progress {
        State state = State::Stopped;
        std::int64_t playedFrames = 0; // what was heard, latency subtracted; no more than a known length
        std::int64_t lengthFrames = 0; // 0 until the scan has given it
    };

    struct Notices {
        std::function<void(unsigned)> ended; // libpulse thread: the generation that played to its end
        std::function<void()> lengthKnown;   // scanning thread: progress can be told from now on
    };

    StreamPlayer(PulseConnection& connection, const char* streamName, Notices notices = {});
    ~StreamPlayer();
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    // Replaces whatever plays with source from percent of its length; false (and nothing plays) when it cannot
    // be opened, does not start like an MP3 or no server answers. A file whose scan then fails stops. loop
    // restarts the file at its end, seamlessly, until stop().
    bool start(const MediaSource& source, int percent, bool loop);
    // The music named key is open on a live stream: seek() can restart it.
    bool isOpen(const QString& key);
    // Restarts the open file at percent and plays, paused or not: flush and a sample-exact seek.
    bool seek(int percent);
    void pause();
    void resume();
    void stop();

    State state();
    Progress progress();
    bool isLooping() const { return m_loop; }
    // Changes with every start, seek and stop.
    unsigned generation() const { return m_generation; }

private:
    // Under the mainloop lock.
    bool streamAlive() const;
    pa_stream* connectStream(const pa_sample_spec& sampleFormat);
    void releaseStream();
    void cancelDrain();
    void beginGeneration(int percent);
    void resolveStart();
    std::size_t writableBytes() const;

    void startScan(const MediaSource& source, unsigned file);
    // No lock held: cancels the scan and waits until the scanning thread has let go of it.
    void stopScan();
    void scanFiles();
    void lengthScanned(unsigned file, std::int64_t lengthFrames);

    void run();
    std::size_t decode(unsigned file, unsigned generation, std::int64_t startFrame, unsigned char* out,
                       std::size_t size, bool& atEnd);

    static void streamEvent(pa_stream* stream, void* userdata);
    static void streamWritable(pa_stream* stream, std::size_t bytes, void* userdata);
    static void streamDrained(pa_stream* stream, int success, void* userdata);

    PulseConnection& m_connection;
    const char* m_streamName;
    Notices m_notices;
    QString m_key;

    std::mutex m_decoderMutex;
    std::unique_ptr<Mp3Decoder> m_decoder;
    unsigned m_decoderGeneration = 0; // decoder mutex: the generation the decoder's position belongs to

    // Both locks to change, either to read.
    unsigned m_file = 0; // counts the files opened
    bool m_loop = false;

    // Mainloop lock.
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    unsigned m_generation = 0; // changed by the UI thread only, which may read it without the lock
    State m_state = State::Stopped;
    int m_rate = 0;
    std::size_t m_frameBytes = 0;
    std::int64_t m_lengthFrames = 0; // 0 until the scan has given it
    int m_startPercent = 0;          // where the generation begins, and
    bool m_startKnown = false;       // whether that is known as a frame yet
    std::int64_t m_startFrame = 0;   // where the generation began
    std::int64_t m_writtenFrame = 0; // file position of what was written last
    std::int64_t m_heardFrame = 0;   // reported so far in this generation; progress never goes back
    bool m_decodedAll = false;
    bool m_quit = false;

    std::thread m_worker;

    // One scanning thread for every file the player opens, started with the first.
    struct ScanRequest {
        MediaSource source;
        unsigned file = 0;
        std::shared_ptr<Mp3Decoder> decoder;
    };
    std::mutex m_scanMutex;
    std::condition_variable m_scanChanged;
    std::optional<ScanRequest> m_scanRequest;  // scan mutex: waiting for the thread
    bool m_scanning = false;                   // scan mutex: the thread works on a request
    bool m_scanQuit = false;                   // scan mutex
    std::shared_ptr<Mp3Decoder> m_scanDecoder; // UI thread: the latest file's, to cancel
    std::thread m_scanner;
};
