#include "OutcomeCounters.h"

#include <bit>

namespace {

// libFuzzer reads this section as extra coverage counters and clears it before every input.
__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t counters[1 << 14];

} // namespace

void noteOutcome(std::uint32_t kind, std::uint64_t value)
{
    // splitmix64: spreads neighbouring values over the table.
    std::uint64_t h = (std::uint64_t(kind) << 32) ^ value;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    h ^= h >> 31;
    std::uint8_t& counter = counters[h % sizeof counters];
    if (counter < 255)
        ++counter;
}

std::uint64_t magnitude(std::uint64_t value)
{
    return std::uint64_t(std::bit_width(value));
}
