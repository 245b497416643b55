// SPDX-License-Identifier: MIT
// Any finite double in the patterns "0.00" and "0.0000", with either decimal
// separator: the text has the pattern's shape and reads back within half a
// unit of its last digit of the value taken to 15 significant digits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decoder/number_text.h"

namespace {

void Fail(const char* what, double value, int decimals, const std::string& text)
{
    std::fprintf(stderr, "fuzz_number_text: %s: %.17g with %d decimals gave \"%s\"\n", what, value, decimals,
                 text.c_str());
    std::abort();
}

void Check(double value, int decimals, char decimalPoint)
{
    const std::string text = qalix::PatternText(value, decimals, decimalPoint);
    const std::size_t digitsFrom = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const std::size_t point = text.find(decimalPoint);
    if (point == std::string::npos || point == digitsFrom || text.size() - point - 1 != static_cast<std::size_t>(decimals))
        Fail("not in the pattern", value, decimals, text);
    for (std::size_t i = digitsFrom; i < text.size(); ++i) {
        if (i != point && (text[i] < '0' || text[i] > '9'))
            Fail("not in the pattern", value, decimals, text);
    }
    if (point - digitsFrom > 1 && text[digitsFrom] == '0')
        Fail("leading zero", value, decimals, text);

    // The value as the pattern sees it: 15 significant digits.
    char significant[40];
    std::snprintf(significant, sizeof significant, "%.14e", value);
    const double taken = std::strtod(significant, nullptr);

    std::string parsedText = text;
    parsedText[point] = '.';
    const double parsed = std::strtod(parsedText.c_str(), nullptr);
    const double halfUnit = 0.5 * std::pow(10.0, -decimals);
    // Both numbers are the doubles nearest to decimal texts: allow for that rounding too.
    const double larger = std::max(std::abs(parsed), std::abs(taken));
    const double slack = 4 * (std::nextafter(larger, INFINITY) - larger) + 1e-15;
    if (std::abs(parsed - taken) > halfUnit + slack)
        Fail("does not read back within half a unit of the last digit", value, decimals, text);
    if (value != 0 && parsed != 0 && (parsed < 0) != (value < 0))
        Fail("wrong sign", value, decimals, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    // Raw bit patterns are mostly huge or tiny numbers. A ninth byte also makes
    // a decimal of up to 17 digits with 0 to 19 places, where the rounding edges lie.
    std::int64_t whole;
    std::memcpy(&whole, data, sizeof whole);
    const double places = size > sizeof(double) ? data[sizeof(double)] % 20 : 0;
    const double decimal = static_cast<double>(whole % 100000000000000000) / std::pow(10.0, places);
    for (double v : {value, decimal}) {
        if (!std::isfinite(v))
            continue;
        for (int decimals : {2, 4}) {
            Check(v, decimals, '.');
            Check(v, decimals, ',');
        }
    }
    return 0;
}
