// SPDX-License-Identifier: MIT
#include "decoder/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qalix {

void AppendPatternText(std::string& out, double value, int decimals, char decimalPoint)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // Negative decimals count as zero, so `digits` always has room for at least one whole digit.
    decimals = std::max(decimals, 0);

    // 15 significant digits, correctly rounded: "-d.dddddddddddddde+XX".
    char scientific[40];
    // With precision 14 the text is one digit, a point, 14 digits, 'e' and a signed exponent, and
    // from_chars does not accept a leading '+', hence the check at p[17].
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific, 14).ptr;
    const char* p = scientific;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char significant[15];
    significant[0] = p[0];
    std::memcpy(significant + 1, p + 2, 14);
    int exponent = 0;
    std::from_chars(p[17] == '+' ? p + 18 : p + 17, end, exponent);

    // Lay the significant digits out around the decimal point: `whole` digits
    // before it, `decimals` after it, and the next digit decides the rounding.
    const int pointAt = exponent + 1;  // significant digits before the point
    // Each significant digit lands at whole - pointAt + i. For 0.00123 with 2 decimals the
    // exponent is -3 and whole is 1, so the first significant digit falls at index 3, only decides
    // the rounding, and the result is "0.00".
    const int whole = std::max(pointAt, 1);
    std::string digits(static_cast<std::size_t>(whole + decimals), '0');
    char nextDigit = '0';
    for (int i = 0; i < 15; ++i) {
        const int at = whole - pointAt + i;
        if (at < whole + decimals)
            digits[static_cast<std::size_t>(at)] = significant[i];
        else if (at == whole + decimals)
            nextDigit = significant[i];
    }
    // For 1234.5678 with 2 decimals, digits holds "123456" and the next digit is '7', giving
    // "123457". A carry through all nines grows the string, so 9.999 becomes "1000" and prints
    // "10.00".
    if (nextDigit >= '5') {  // halves away from zero
        auto it = digits.rbegin();
        for (; it != digits.rend() && *it == '9'; ++it)
            *it = '0';
        if (it == digits.rend())
            digits.insert(digits.begin(), '1');
        else
            ++*it;
    }

    const std::size_t wholeDigits = digits.size() - static_cast<std::size_t>(decimals);
    // Leading zeros are dropped but the last whole digit stays. When every digit is zero,
    // find_first_not_of gives npos and the minimum keeps one "0".
    const std::size_t firstShown = std::min(digits.find_first_not_of('0'), wholeDigits - 1);
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        out += '-';  // no "-0.00"
    out.append(digits, firstShown, wholeDigits - firstShown);
    if (decimals > 0) {
        out += decimalPoint;
        out.append(digits, wholeDigits);
    }
}

std::string PatternText(double value, int decimals, char decimalPoint)
{
    std::string text;
    AppendPatternText(text, value, decimals, decimalPoint);
    return text;
}

std::string WholeNumberText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    double whole = std::nearbyint(value);  // the default rounding mode sends halves to even
    // The comparison is also true for -0.0, and assigning 0 drops its sign.
    if (whole == 0)
        whole = 0;  // no "-0"
    // The largest finite double has 309 whole digits, so 400 characters hold any finite value with
    // its sign.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    return buffer;
}

}  // namespace qalix
