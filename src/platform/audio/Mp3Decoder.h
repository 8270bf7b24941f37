#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

// An MP3 file decoded to signed 16-bit native-endian samples at the file's own rate and channel count.
// Not thread-safe: the owner serialises its use.
class Mp3Decoder {
public:
    Mp3Decoder() = default;
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // False for anything that is not a playable MP3 with at least one sample: a missing, empty, truncated or
    // random file, a directory or a device.
    bool open(const QString& path);

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    std::size_t frameBytes() const { return std::size_t(m_channels) * 2; }
    // The exact length in sample frames (one sample per channel).
    std::int64_t lengthFrames() const { return m_length; }

    // Sample-exact; clamps to the length.
    bool seek(std::int64_t frame);
    // Decodes up to size bytes (whole frames) into out and returns how many it wrote. atEnd is set once
    // the track is over, or on a decoding error that ends it.
    std::size_t read(unsigned char* out, std::size_t size, bool& atEnd);

private:
    mpg123_handle_struct* m_handle = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
};
