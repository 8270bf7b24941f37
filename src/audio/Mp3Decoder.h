#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class Mp3Source;
class ResourceStream;
struct mpg123_handle_struct;

// An MP3 file decoded to signed 16-bit native-endian samples at the file's own rate and channel count.
// Not thread-safe, except cancel(): the owner serialises its use.
class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Reads only as far as the first frames (a leading ID3v2 tag is skipped, not read). False for anything
    // that does not start like a playable MP3: a missing, empty, truncated or random file, a directory or a
    // device.
    bool open(const QString& path);
    // The same over a stream, read through a window of its own; false for a null stream.
    bool openStream(std::unique_ptr<ResourceStream> stream);
    // The same over bytes in memory.
    bool openBytes(QByteArray bytes);
    // Reads the whole stream once for its exact length: Info headers can be missing (VBR without a seek
    // table) or wrong (files joined together). False when nothing playable was found or cancel() was called.
    bool scan();
    // From any thread: the scan, seek or read under way and every later one fail at their next read.
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    std::size_t frameBytes() const { return std::size_t(m_channels) * 2; }
    // After scan(): the exact length in sample frames (one sample per channel); 0 before.
    std::int64_t lengthFrames() const { return m_length; }
    // The sample frame at percent of a length, percent clamped to 0...100.
    static std::int64_t frameAtPercent(std::int64_t lengthFrames, int percent);

    // Sample-exact; without a seek table it reads forward through the frames between.
    bool seek(std::int64_t frame);
    // After scan(): seeks to percent of the length.
    bool seekPercent(int percent) { return m_length > 0 && seek(frameAtPercent(m_length, percent)); }
    // Decodes up to size bytes (whole frames) into out and returns how many it wrote. atEnd is set once
    // the track is over, or on a decoding error that ends it.
    std::size_t read(unsigned char* out, std::size_t size, bool& atEnd);

private:
    bool openSource(std::unique_ptr<Mp3Source> source);

    std::unique_ptr<Mp3Source> m_source;
    mpg123_handle_struct* m_handle = nullptr;
    std::atomic<bool> m_cancelled{false};
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
};
