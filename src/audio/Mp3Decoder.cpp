/*
 * Decodes an MP3 through libmpg123, which pulls its bytes from an Mp3Source by way of two
 * callbacks. The three open functions differ only in the source they build and meet in openSource,
 * which fixes the output to 16-bit samples and records rate and channels. scan then supplies the
 * length that percent seeks need, while read works without it. Cancelling sets a flag that the
 * source checks, so it surfaces here as a failed read or seek.
 */
#include "Mp3Decoder.h"

#include "Mp3Source.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace {

mpg123_ssize_t readSource(void* source, void* out, size_t size)
{
    return mpg123_ssize_t(static_cast<Mp3Source*>(source)->read(out, size));
}

off_t seekSource(void* source, off_t offset, int whence)
{
    return off_t(static_cast<Mp3Source*>(source)->seek(offset, whence));
}

} // namespace

Mp3Decoder::Mp3Decoder() = default;

Mp3Decoder::~Mp3Decoder()
{
    // The source is a member and so is destroyed after this body, which keeps it valid while the
    // library closes.
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

bool Mp3Decoder::open(const QString& path)
{
    // A decoder opens once: as soon as a handle exists, even from an open that failed later,
    // further opens return false.
    return !m_handle && openSource(Mp3Source::openFile(path));
}

bool Mp3Decoder::openStream(std::unique_ptr<ResourceStream> stream)
{
    return !m_handle && openSource(Mp3Source::fromStream(std::move(stream)));
}

bool Mp3Decoder::openBytes(QByteArray bytes)
{
    return !m_handle && openSource(Mp3Source::fromBytes(std::move(bytes)));
}

bool Mp3Decoder::openSource(std::unique_ptr<Mp3Source> source)
{
    if (!source)
        return false;
    // The library holds only a raw pointer to the source, so the decoder must keep it alive as
    // long as the handle.
    m_source = std::move(source);
    m_source->setCancelFlag(&m_cancelled);

    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    int error = MPG123_OK;
    m_handle = mpg123_new(nullptr, &error);
    if (!m_handle)
        return false;
    // MPG123_ADD_FLAGS keeps the default flags; setting MPG123_FLAGS would drop gapless decoding and
    // lengthen every file by the encoder's padding. Tags are skipped: a large embedded picture is never read.
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    // Clears every output format, then allows 16-bit mono and stereo at each supported rate, so
    // the library has no other encoding to choose.
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_replace_reader_handle(m_handle, &readSource, &seekSource, nullptr) != MPG123_OK ||
        mpg123_open_handle(m_handle, m_source.get()) != MPG123_OK)
        return false;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK)
        return false;
    if (rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16)
        return false;
    m_rate = int(rate);
    m_channels = channels;
    return true;
}

bool Mp3Decoder::scan()
{
    // The flag is checked even after a successful result, so that a scan cut short by cancel()
    // does not leave a wrong length.
    if (!m_handle || mpg123_scan(m_handle) != MPG123_OK || m_cancelled.load(std::memory_order_relaxed))
        return false;
    const off_t length = mpg123_length(m_handle);
    if (length <= 0)
        return false;
    m_length = length;
    return true;
}

std::int64_t Mp3Decoder::frameAtPercent(std::int64_t lengthFrames, int percent)
{
    // Multiplying first keeps precision: 40 % of 44150 frames is 17660, while dividing first would
    // give 17640.
    return lengthFrames * std::clamp(percent, 0, 100) / 100;
}

bool Mp3Decoder::seek(std::int64_t frame)
{
    if (!m_handle)
        return false;
    return mpg123_seek(m_handle, off_t(std::max<std::int64_t>(frame, 0)), SEEK_SET) >= 0;
}

std::size_t Mp3Decoder::read(unsigned char* out, std::size_t size, bool& atEnd)
{
    atEnd = false;
    if (!m_handle) {
        atEnd = true;
        return 0;
    }
    // Rounds down to whole frames: in stereo, 4099 bytes become 4096.
    size -= size % frameBytes();
    std::size_t total = 0;
    int idle = 0;
    while (total < size) {
        std::size_t done = 0;
        const int result = mpg123_read(m_handle, out + total, size - total, &done);
        total += done;
        // Counts calls in a row that gave no bytes; the 64th such call ends the track instead of
        // looping on.
        idle = done ? 0 : idle + 1;
        if (result == MPG123_OK && idle < 64)
            continue;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(m_handle, &rate, &channels, &encoding);
            // A file that changes its format midway ends where it changes.
            if (rate == m_rate && channels == m_channels && encoding == MPG123_ENC_SIGNED_16)
                continue;
        }
        // Bytes decoded before the end are still returned, so a caller must use them even when
        // atEnd is set.
        atEnd = true;
        break;
    }
    return total - total % frameBytes();
}
