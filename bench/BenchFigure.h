#pragma once

#include <cstdio>

// One figure a benchmark hands to scripts/bench.sh, as a line of its own: "figure <name> <value> <unit>".
// The name has no blanks; the script compares it with the same name in bench/baseline.txt.
inline void printFigure(const char* name, double value, const char* unit)
{
    std::printf("figure %s %.4g %s\n", name, value, unit);
}
