// SPDX-License-Identifier: MIT
#include "decoder/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qalix {

namespace {

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

std::string PatternText(double value, int decimals, char decimalPoint)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (decimals < 0)
        decimals = 0;

    // 15 significant digits: "-d.dddddddddddddde+XX".
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string significant{p[0]};
    significant.append(p + 2, 14);
    const int exponent = std::atoi(p + 17);

    // Split into whole digits and fraction digits around the decimal point.
    const int pointAt = exponent + 1;  // digits of `significant` before the point
    std::string whole;
    std::string fraction;
    if (pointAt <= 0) {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + significant;
    } else if (pointAt >= static_cast<int>(significant.size())) {
        whole = significant + std::string(static_cast<std::size_t>(pointAt) - significant.size(), '0');
    } else {
        whole = significant.substr(0, static_cast<std::size_t>(pointAt));
        fraction = significant.substr(static_cast<std::size_t>(pointAt));
    }

    const auto kept = static_cast<std::size_t>(decimals);
    const bool roundUp = fraction.size() > kept && fraction[kept] >= '5';  // halves away from zero
    fraction.resize(kept, '0');
    std::string digits = whole + fraction;
    if (roundUp)
        IncrementDigits(digits);

    std::string text = digits.substr(0, digits.size() - kept);
    const auto firstNonZero = text.find_first_not_of('0');
    text.erase(0, std::min(firstNonZero, text.size() - 1));
    if (kept > 0) {
        text += decimalPoint;
        text += digits.substr(digits.size() - kept);
    }
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    return (negative && !isZero) ? "-" + text : text;
}

std::string WholeNumberText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    double whole = std::nearbyint(value);  // the default rounding mode sends halves to even
    if (whole == 0)
        whole = 0;  // no "-0"
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    return buffer;
}

}  // namespace qalix
