#include "Mp3Decoder.h"

#include <QFile>
#include <QFileInfo>

#include <mpg123.h>

#include <algorithm>
#include <mutex>

Mp3Decoder::~Mp3Decoder()
{
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

bool Mp3Decoder::open(const QString& path)
{
    // Only regular files: opening a FIFO named like an MP3 would block.
    const QFileInfo info(path);
    if (m_handle || !info.isFile() || info.size() <= 0)
        return false;

    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    int error = MPG123_OK;
    m_handle = mpg123_new(nullptr, &error);
    if (!m_handle)
        return false;
    // MPG123_ADD_FLAGS keeps the default flags; setting MPG123_FLAGS would drop gapless decoding and
    // lengthen every file by the encoder's padding.
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open(m_handle, QFile::encodeName(path).constData()) != MPG123_OK)
        return false;
    // Without a scan, a VBR file lacking a length header reports a wrong length; it also builds the seek index.
    if (mpg123_scan(m_handle) != MPG123_OK)
        return false;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK)
        return false;
    const off_t length = mpg123_length(m_handle);
    if (rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16 || length <= 0)
        return false;
    m_rate = int(rate);
    m_channels = channels;
    m_length = length;
    return true;
}

bool Mp3Decoder::seek(std::int64_t frame)
{
    if (!m_handle || m_length <= 0)
        return false;
    frame = std::clamp<std::int64_t>(frame, 0, m_length);
    return mpg123_seek(m_handle, off_t(frame), SEEK_SET) >= 0;
}

std::size_t Mp3Decoder::read(unsigned char* out, std::size_t size, bool& atEnd)
{
    atEnd = false;
    if (!m_handle || m_length <= 0) {
        atEnd = true;
        return 0;
    }
    size -= size % frameBytes();
    std::size_t total = 0;
    int idle = 0;
    while (total < size) {
        std::size_t done = 0;
        const int result = mpg123_read(m_handle, out + total, size - total, &done);
        total += done;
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
        atEnd = true;
        break;
    }
    return total - total % frameBytes();
}
