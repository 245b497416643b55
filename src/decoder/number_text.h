// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace qalix {

/// `value` with exactly `decimals` digits after `decimalPoint` and at least
/// one before it, as the patterns "0.00" and "0.0000" write it: the value is
/// first taken to 15 significant digits, then rounded half away from zero.
/// No digit grouping; a leading "-" for negative results.
std::string PatternText(double value, int decimals, char decimalPoint);

/// Appends PatternText(value, decimals, decimalPoint) to `out`.
void AppendPatternText(std::string& out, double value, int decimals, char decimalPoint);

/// `value` rounded to a whole number, halves to the even neighbour, as plain
/// decimal digits with a leading "-" when negative.
std::string WholeNumberText(double value);

}  // namespace qalix
