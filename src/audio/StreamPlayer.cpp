/*
 * Plays one MP3 source through one PulseAudio stream. start() opens the decoder, connects a stream
 * and installs both, then hands the source to the scanning thread for its length. The decoding
 * thread loops in run(): writableBytes() says how much fits, decode() fills the buffer without the
 * mainloop lock, and the result is written only if the generation is still the same. At the end it
 * asks for a drain, and streamDrained() sets the state to Ended. Between pieces run() sleeps on
 * the connection until a signal wakes it.
 */
#include "StreamPlayer.h"

#include "PulseConnection.h"

#include <pulse/timeval.h>

#include <algorithm>
#include <vector>

namespace {

// What the server keeps buffered, and how much it asks for at once: large enough that the decoding thread
// wakes only a few times a second, small enough that the latency correction stays small.
constexpr pa_usec_t targetLatencyUsec = 400'000;
constexpr pa_usec_t requestUsec = 100'000;
// Largest piece decoded under the decoder mutex, so a seek never waits long for it.
constexpr std::size_t decodeChunkBytes = 8 * 1024;

// libpulse returns a null operation when a request cannot be made. Dropping the reference does not
// cancel the request; it only means nobody waits for the result.
void unrefOperation(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

StreamPlayer::StreamPlayer(PulseConnection& connection, const char* streamName, Notices notices)
    : m_connection(connection), m_streamName(streamName), m_notices(std::move(notices))
{
    // Started in the body, once the members run() uses are built.
    m_worker = std::thread([this] { run(); });
}

StreamPlayer::~StreamPlayer()
{
    // Cancels a running seek or scan first, so that the joins below need not sit through a long
    // one. Each join comes after its unlock, since the thread needs that lock to wake and see the
    // quit flag.
    stop();
    {
        PulseLock lock(m_connection);
        m_quit = true;
        m_connection.signal();
    }
    m_worker.join();
    {
        std::lock_guard scanLock(m_scanMutex);
        m_scanQuit = true;
    }
    m_scanChanged.notify_all();
    if (m_scanner.joinable())
        m_scanner.join();
}

bool StreamPlayer::start(const MediaSource& source, int percent, bool loop)
{
    stop();
    auto decoder = std::make_unique<Mp3Decoder>();
    if (!source.open || !decoder->openStream(source.open()))
        return false;
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, std::uint32_t(decoder->rate()),
                                      std::uint8_t(decoder->channels())};
    if (!pa_sample_spec_valid(&sampleFormat))
        return false;

    // Connecting may wait for the server, so it is done before the decoder mutex is taken.
    pa_stream* stream = nullptr;
    {
        PulseLock lock(m_connection);
        stream = connectStream(sampleFormat);
    }
    if (!stream)
        return false;

    unsigned file = 0;
    {
        std::lock_guard decoderLock(m_decoderMutex);
        PulseLock lock(m_connection);
        m_stream = stream;
        // The lock was free for a moment, in which the stream may have died.
        if (!streamAlive()) {
            releaseStream();
            return false;
        }
        m_rate = decoder->rate();
        m_frameBytes = decoder->frameBytes();
        m_lengthFrames = 0;
        m_decoder = std::move(decoder);
        m_loop = loop;
        m_key = source.key;
        file = ++m_file;
        beginGeneration(percent);
        // The fresh decoder stands at the beginning; any other start is a seek on the decoding thread.
        m_decoderGeneration = m_startKnown && m_startFrame == 0 ? m_generation : m_generation - 1;
    }
    startScan(source, file);
    return true;
}

void StreamPlayer::startScan(const MediaSource& source, unsigned file)
{
    m_scanDecoder = std::make_shared<Mp3Decoder>();
    {
        std::lock_guard scanLock(m_scanMutex);
        m_scanRequest = ScanRequest{source, file, m_scanDecoder};
    }
    m_scanChanged.notify_all();
    // The request is already stored, so a thread started only now finds it on its first test.
    if (!m_scanner.joinable())
        m_scanner = std::thread([this] { scanFiles(); });
}

void StreamPlayer::stopScan()
{
    // Cancelling comes first, as the wait below lasts until the scan has given up. The mainloop
    // lock must be free here, because lengthScanned() takes it while m_scanning is still set.
    if (m_scanDecoder)
        m_scanDecoder->cancel();
    std::unique_lock scanLock(m_scanMutex);
    m_scanRequest.reset();
    m_scanChanged.wait(scanLock, [this] { return !m_scanning; });
    m_scanDecoder.reset();
}

void StreamPlayer::scanFiles()
{
    std::unique_lock scanLock(m_scanMutex);
    while (true) {
        m_scanChanged.wait(scanLock, [this] { return m_scanQuit || m_scanRequest; });
        if (m_scanQuit)
            return;
        const ScanRequest request = std::move(*m_scanRequest);
        m_scanRequest.reset();
        m_scanning = true;
        // Unlocked for the long scan, so that stopScan() can get in; m_scanning tells it meanwhile
        // that the request is in use.
        scanLock.unlock();
        const bool scanned = request.decoder->openStream(request.source.open()) && request.decoder->scan();
        lengthScanned(request.file, scanned ? request.decoder->lengthFrames() : 0);
        scanLock.lock();
        m_scanning = false;
        m_scanChanged.notify_all();
    }
}

void StreamPlayer::lengthScanned(unsigned file, std::int64_t lengthFrames)
{
    {
        PulseLock lock(m_connection);
        // The file was closed or replaced while the scan ran, so its length means nothing now.
        if (file != m_file)
            return;
        m_connection.signal();
        if (lengthFrames <= 0) {
            // Started like an MP3 but holds none: as if it had not opened.
            m_state = State::Stopped;
            return;
        }
        m_lengthFrames = lengthFrames;
        resolveStart();
    }
    if (m_notices.lengthKnown)
        m_notices.lengthKnown();
}

bool StreamPlayer::isOpen(const QString& key)
{
    PulseLock lock(m_connection);
    return m_stream && m_key == key && streamAlive();
}

bool StreamPlayer::seek(int percent)
{
    // The decoding thread moves the decoder when it sees the new generation: a drag step never waits for it.
    PulseLock lock(m_connection);
    if (!streamAlive())
        return false;
    // The drain goes first, or its callback could report the old end for the new generation.
    cancelDrain();
    unrefOperation(pa_stream_flush(m_stream, nullptr, nullptr));
    if (m_state != State::Playing)
        unrefOperation(pa_stream_cork(m_stream, 0, nullptr, nullptr));
    beginGeneration(percent);
    return true;
}

void StreamPlayer::pause()
{
    PulseLock lock(m_connection);
    if (m_state != State::Playing || !streamAlive())
        return;
    unrefOperation(pa_stream_cork(m_stream, 1, nullptr, nullptr));
    m_state = State::Paused;
}

void StreamPlayer::resume()
{
    PulseLock lock(m_connection);
    if (m_state != State::Paused || !streamAlive())
        return;
    unrefOperation(pa_stream_cork(m_stream, 0, nullptr, nullptr));
    m_state = State::Playing;
    m_connection.signal();
}

void StreamPlayer::stop()
{
    stopScan();
    {
        // A long seek on the decoding thread gives up rather than keep this thread waiting for the decoder.
        PulseLock lock(m_connection);
        if (m_decoder)
            m_decoder->cancel();
    }
    // Declared before the mutex guard and so destroyed after it: the decoder is closed with no
    // lock held.
    std::unique_ptr<Mp3Decoder> closing;
    std::lock_guard decoderLock(m_decoderMutex);
    {
        PulseLock lock(m_connection);
        releaseStream();
        closing = std::move(m_decoder);
        m_key.clear();
        m_loop = false;
        m_state = State::Stopped;
        // With both counters moved on, decode() refuses the old file and run() drops a piece still
        // being decoded.
        ++m_file;
        ++m_generation;
    }
}

StreamPlayer::State StreamPlayer::state()
{
    PulseLock lock(m_connection);
    // m_state keeps its value when the stream dies, so the stream is asked as well.
    return streamAlive() ? m_state : State::Stopped;
}

StreamPlayer::Progress StreamPlayer::progress()
{
    PulseLock lock(m_connection);
    Progress progress;
    progress.state = streamAlive() ? m_state : State::Stopped;
    progress.lengthFrames = m_lengthFrames;
    if (progress.state != State::Playing && progress.state != State::Paused) {
        progress.playedFrames = progress.state == State::Ended ? m_lengthFrames : 0;
        return progress;
    }
    pa_usec_t latency = 0;
    int negative = 0;
    // Until the first timing update after a start or flush nothing is known: assume nothing was heard yet.
    if (pa_stream_get_latency(m_stream, &latency, &negative) == 0) {
        // At 44100 Hz a latency of 400000 microseconds is 17640 frames: with 441000 written,
        // 423360 were heard. A negative latency counts as none, and the maximum hides a step back
        // in the estimate.
        const std::int64_t latencyFrames = negative ? 0 : std::int64_t(latency * pa_usec_t(m_rate) / PA_USEC_PER_SEC);
        m_heardFrame = std::max(m_heardFrame, m_writtenFrame - latencyFrames);
    }
    progress.playedFrames = std::max<std::int64_t>(m_heardFrame, 0);
    if (m_lengthFrames > 0)
        progress.playedFrames = std::min(progress.playedFrames, m_lengthFrames);
    return progress;
}

bool StreamPlayer::streamAlive() const
{
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

pa_stream* StreamPlayer::connectStream(const pa_sample_spec& sampleFormat)
{
    if (!m_connection.ensureReady())
        return nullptr;
    pa_stream* stream = pa_stream_new(m_connection.context(), m_streamName, &sampleFormat, nullptr);
    if (!stream)
        return nullptr;
    pa_stream_set_state_callback(stream, &StreamPlayer::streamEvent, this);
    pa_stream_set_write_callback(stream, &StreamPlayer::streamWritable, this);
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    // For 16-bit stereo at 44100 Hz this is 70560 bytes, and minreq is 17640. The fields set to -1
    // are left to the server.
    attr.tlength = std::uint32_t(pa_usec_to_bytes(targetLatencyUsec, &sampleFormat));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(pa_usec_to_bytes(requestUsec, &sampleFormat));
    attr.fragsize = std::uint32_t(-1);
    // The two timing flags keep a local latency estimate, so progress() can ask for it without a
    // round trip.
    const auto flags =
        pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    bool answered = false;
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) == 0) {
        answered = m_connection.waitFor([stream] {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
        });
        if (answered && pa_stream_get_state(stream) == PA_STREAM_READY)
            return stream;
    }
    // The callbacks carry this, so they go before the stream does. A server that answered with a
    // refusal keeps its connection; silence, or a connect call that failed outright, marks it
    // broken.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    if (!answered)
        m_connection.markBroken();
    return nullptr;
}

void StreamPlayer::releaseStream()
{
    cancelDrain();
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

// A cancelled operation no longer calls back, so streamDrained() cannot run for sound that was
// flushed or a stream being released.
void StreamPlayer::cancelDrain()
{
    if (!m_drain)
        return;
    pa_operation_cancel(m_drain);
    pa_operation_unref(m_drain);
    m_drain = nullptr;
}

void StreamPlayer::beginGeneration(int percent)
{
    ++m_generation;
    m_startPercent = percent;
    // Cleared first, or resolveStart() would keep the frame of the generation before.
    m_startKnown = false;
    resolveStart();
    m_decodedAll = false;
    m_state = State::Playing;
    m_connection.signal();
}

// Tried again from lengthScanned(): after a start at 30 percent writableBytes() answers 0 and
// run() sleeps until the scan brings the length.
void StreamPlayer::resolveStart()
{
    // Only the beginning is known before the length.
    if (m_startKnown || (m_lengthFrames <= 0 && m_startPercent > 0))
        return;
    m_startFrame = m_writtenFrame = m_heardFrame = Mp3Decoder::frameAtPercent(m_lengthFrames, m_startPercent);
    m_startKnown = true;
}

std::size_t StreamPlayer::writableBytes() const
{
    // A paused stream is still filled, up to what the server asks for.
    if (m_quit || m_decodedAll || !m_startKnown || (m_state != State::Playing && m_state != State::Paused) ||
        !streamAlive())
        return 0;
    const std::size_t bytes = pa_stream_writable_size(m_stream);
    return bytes == std::size_t(-1) ? 0 : bytes;
}

void StreamPlayer::run()
{
    std::vector<unsigned char> buffer(decodeChunkBytes);
    PulseLock lock(m_connection);
    while (!m_quit) {
        const std::size_t wanted = std::min(writableBytes(), buffer.size());
        // m_frameBytes is 0 before the first start, so the test for 0 is needed beside it. With
        // 70560 bytes writable, the piece is one buffer of 8192.
        if (wanted < m_frameBytes || wanted == 0) {
            m_connection.wait();
            continue;
        }
        // Copied under the lock, because the UI thread may seek or stop while decode() works with
        // them.
        const unsigned file = m_file;
        const unsigned generation = m_generation;
        const std::int64_t startFrame = m_startFrame;
        m_connection.unlock();
        bool atEnd = false;
        const std::size_t bytes = decode(file, generation, startFrame, buffer.data(), wanted, atEnd);
        m_connection.lock();
        // A seek or stop came in between, or the stream died. The piece is dropped without
        // waiting, since a new generation may already want data.
        if (generation != m_generation || !streamAlive())
            continue;
        if (bytes > 0) {
            pa_stream_write(m_stream, buffer.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
            m_writtenFrame += std::int64_t(bytes / m_frameBytes);
        }
        if (atEnd) {
            // Drain starts playback even short of the prebuffer, and its callback tells the true end.
            m_decodedAll = true;
            m_drain = pa_stream_drain(m_stream, &StreamPlayer::streamDrained, this);
        } else if (bytes == 0) {
            m_connection.wait();
        }
    }
}

std::size_t StreamPlayer::decode(unsigned file, unsigned generation, std::int64_t startFrame, unsigned char* out,
                                 std::size_t size, bool& atEnd)
{
    std::lock_guard decoderLock(m_decoderMutex);
    if (file != m_file || !m_decoder)
        return 0;
    // A failed seek counts as the end. One that stop() cancelled does no harm, as the generation
    // has moved on before run() looks at atEnd.
    if (m_decoderGeneration != generation) {
        if (!m_decoder->seek(startFrame)) {
            atEnd = true;
            return 0;
        }
        m_decoderGeneration = generation;
    }
    std::size_t bytes = m_decoder->read(out, size, atEnd);
    if (!m_loop)
        return bytes;
    // Back to the start; a file that gives nothing even then ends instead of looping forever.
    if (atEnd && bytes == 0 && m_decoder->seek(0))
        bytes = m_decoder->read(out, size, atEnd);
    // The end came with sound in hand: rewinding now lets the next piece follow directly, and
    // clearing atEnd keeps run() from draining.
    if (atEnd && bytes > 0 && m_decoder->seek(0))
        atEnd = false;
    return bytes;
}

void StreamPlayer::streamEvent(pa_stream*, void* userdata)
{
    static_cast<StreamPlayer*>(userdata)->m_connection.signal();
}

void StreamPlayer::streamWritable(pa_stream*, std::size_t, void* userdata)
{
    static_cast<StreamPlayer*>(userdata)->m_connection.signal();
}

// Runs on the libpulse thread with the mainloop lock held. The operation is let go before the
// early return, so that m_drain does not keep a finished one.
void StreamPlayer::streamDrained(pa_stream* stream, int success, void* userdata)
{
    auto* self = static_cast<StreamPlayer*>(userdata);
    unrefOperation(self->m_drain);
    self->m_drain = nullptr;
    if (!success || stream != self->m_stream || self->m_state == State::Stopped)
        return;
    self->m_state = State::Ended;
    // Corked, the finished stream keeps the sink free to suspend until a restart or a stop.
    unrefOperation(pa_stream_cork(stream, 1, nullptr, nullptr));
    if (self->m_notices.ended)
        self->m_notices.ended(self->m_generation);
    self->m_connection.signal();
}
