/*
 * Turns loosely written text into a double and a double into an int, without failing on odd input.
 * The text is first cut to its longest decimal prefix, because std::from_chars neither skips
 * blanks nor takes a leading plus.
 */
#include "TextNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

double textToNumber(const QString& text)
{
    // Copy the longest decimal prefix as ASCII, then convert that.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\v' ||
                     text[i] == u'\f'))
        ++i;
    std::string prefix;
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        prefix += char(text[i++].unicode());
    bool digits = false;
    while (isDigit(i)) {
        prefix += char(text[i++].unicode());
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        std::string fraction = ".";
        while (isDigit(j)) {
            fraction += char(text[j++].unicode());
            digits = true;
        }
        // Digits on one side of the point are enough: "5." and ".5" both count, a lone "." does
        // not.
        if (fraction.size() > 1 || digits) {
            prefix += fraction;
            i = j;
        }
    }
    if (!digits)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        // The exponent joins the prefix only when a digit follows, so "2em" and "2e+" both give 2.
        if (isDigit(j)) {
            while (isDigit(j))
                exponent += char(text[j++].unicode());
            prefix += exponent;
        }
    }
    // from_chars is exact and ignores the process locale; it saturates to inf on overflow via ERANGE.
    double value = 0.0;
    const char* first = prefix.c_str();
    // std::from_chars accepts a minus but no plus, so "+7" is converted from the 7 on.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, prefix.c_str() + prefix.size(), value);
    (void)end;
    // std::from_chars leaves value unchanged when the result is out of range, so the result is
    // chosen here: "1e999" gives infinity, "-1e999" negative infinity.
    if (error == std::errc::result_out_of_range) {
        const bool negative = prefix[0] == '-';
        const bool tiny = prefix.find("e-") != std::string::npos;
        if (tiny)
            return 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return value;
}

int truncToInt(double value)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // The range is checked as double, before the cast, since casting a value that does not fit is
    // undefined. 3e9 gives 2147483647, -2.9 gives -2.
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}
