// Page-text bytes through the page reader with the player's default password, then through decoding; the
// bytes are also decoded as they are, since an archive rarely lets mutated text through its checks.

#include "FuzzBytes.h"
#include "OutcomeCounters.h"

#include "PageText.h"
#include "PlayerSettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString password = PlayerSettings().pageTextPassword;
    const QByteArray bytes = inputBytes(data, size);
    noteOutcome(0, magnitude(std::uint64_t(decodePageText(bytes).size())));

    PageFileStatus status = PageFileStatus::Missing;
    const QByteArray entry = readPageEntryFromBytes(bytes, password, status);
    noteOutcome(1, std::uint64_t(status));
    if (status == PageFileStatus::Ok) {
        noteOutcome(2, magnitude(std::uint64_t(entry.size())));
        noteOutcome(3, magnitude(std::uint64_t(decodePageText(entry).size())));
    }
    return 0;
}
