#pragma once

#include <cstdint>

// Tells libFuzzer about outcomes it cannot see. The decoders live in uninstrumented system libraries (Qt's
// image readers, libzip, libmpg123), so an input that reaches a new format, size or failure looks like any other
// and would be dropped from the corpus; noting (kind, value) makes each distinct pair a feature of its own.
void noteOutcome(std::uint32_t kind, std::uint64_t value);

// Powers of two: sizes and lengths count by their order of magnitude, not their exact value.
std::uint64_t magnitude(std::uint64_t value);
