// MP3 bytes through the decoder as the player drives it: open (with its length scan), a little decoding,
// a seek by percent as a drag of the progress knob makes, decoding from there, and a seek to the end.

#include "FuzzBytes.h"
#include "OutcomeCounters.h"

#include "Mp3Decoder.h"

#include <cstddef>
#include <cstdint>

namespace {

void decodeSome(Mp3Decoder& decoder, std::uint32_t step)
{
    unsigned char buffer[16384];
    bool atEnd = false;
    std::uint64_t total = 0;
    for (int i = 0; i < 4 && !atEnd; ++i)
        total += decoder.read(buffer, sizeof buffer, atEnd);
    noteOutcome(step, magnitude(total) << 1 | atEnd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp3Decoder decoder;
    const bool opened = decoder.openBytes(inputBytes(data, size)) && decoder.scan();
    noteOutcome(0, opened);
    if (!opened)
        return 0;
    noteOutcome(1, std::uint64_t(decoder.rate()) << 2 | std::uint64_t(decoder.channels()));
    noteOutcome(2, magnitude(std::uint64_t(decoder.lengthFrames())));
    decodeSome(decoder, 3);
    // The player seeks to a percent of the scanned length.
    for (const std::uint32_t percent : {40, 100}) {
        noteOutcome(4 + percent, decoder.seekPercent(int(percent)));
        decodeSome(decoder, 5 + percent);
    }
    return 0;
}
