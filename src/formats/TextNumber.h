#pragma once

#include <QString>

// Text to number as C strtod in the C locale: leading blanks skipped, the longest decimal prefix counts,
// no prefix gives 0. Hexadecimal, inf and nan are not numbers here.
double textToNumber(const QString& text);

// Truncates toward zero; values beyond the int range are held at its ends, NaN gives 0.
int truncToInt(double value);

// The common case: a text made a whole number by truncation.
inline int textToInt(const QString& text)
{
    return truncToInt(textToNumber(text));
}
