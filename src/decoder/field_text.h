// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace qalix {

/// Shown for a field that has no value.
inline constexpr const char* kNoValueText = "n/a";

/// The text of field `field` (1 to 33) for `value`, by the field's display
/// rule: a word, a whole number, or the pattern "0.00" or "0.0000".
std::string FieldText(int field, const std::optional<double>& value, char decimalPoint);

/// Time since boot, given in days, as "D d hh:mm:ss": rounded to whole
/// seconds first (more than half a second goes up), then split.
std::string UptimeText(const std::optional<double>& days);

}  // namespace qalix
