// MP3 bytes through the decoder as the player drives it: open (with its length scan), a little decoding,
// a seek by percent as a drag of the progress knob makes, decoding from there, and a seek to the end.

#include "FuzzBytes.h"
#include "ScratchInput.h"

#include "Mp3Decoder.h"

#include <cstddef>
#include <cstdint>

namespace {

void decodeSome(Mp3Decoder& decoder)
{
    unsigned char buffer[16384];
    bool atEnd = false;
    for (int i = 0; i < 4 && !atEnd; ++i)
        decoder.read(buffer, sizeof buffer, atEnd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScratchInput input(inputBytes(data, size), QStringLiteral("01-01-1.mp3"));
    Mp3Decoder decoder;
    if (!decoder.open(input.path()))
        return 0;
    decodeSome(decoder);
    // The same arithmetic as the player's seek: a percent of the scanned length.
    for (const int percent : {40, 100}) {
        decoder.seek(decoder.lengthFrames() * percent / 100);
        decodeSome(decoder);
    }
    return 0;
}
