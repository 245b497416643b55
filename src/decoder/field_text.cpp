// SPDX-License-Identifier: MIT
#include "decoder/field_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "decoder/field_catalogue.h"
#include "decoder/number_text.h"

namespace qalix {

// The display rule comes from the catalogue row, and Field indexes that row as number minus one
// without a check, so `field` must be 1 to 33.
std::string FieldText(int field, const std::optional<double>& value, char decimalPoint)
{
    if (!value)
        return kNoValueText;
    const double v = *value;
    switch (Field(field).display) {
    case DisplayRule::ModeWord:
        return v == 0 ? "SAFE" : "NORMAL";
    case DisplayRule::StatusWord:
        return v == 0 ? "OK" : "WARNING";
    case DisplayRule::SwitchWord:
        // Only an exact 1 shows ON; every other value shows OFF.
        return v == 1 ? "ON" : "OFF";
    case DisplayRule::WholeNumber:
        return WholeNumberText(v);
    case DisplayRule::Fixed4:
        return PatternText(v, 4, decimalPoint);
    case DisplayRule::Fixed2:
        return PatternText(v, 2, decimalPoint);
    }
    return kNoValueText;
}

std::string UptimeText(const std::optional<double>& days)
{
    // The uptime counter reaches about 300 000 days; anything far beyond is no uptime.
    if (!days || !std::isfinite(*days) || *days < 0 || *days > 1e9)
        return kNoValueText;
    // An exact half second stays down: 259200.5 s keeps 259200, while 259200.6 s becomes 259201,
    // shown as 3 d 00:00:01.
    const double exactSeconds = *days * 86400.0;
    auto seconds = static_cast<std::int64_t>(std::floor(exactSeconds));
    if (exactSeconds - static_cast<double>(seconds) > 0.5)
        ++seconds;
    // The 1e9-day cap above keeps seconds under 8.64e13, inside the int64 range; 90061 s splits
    // into 1 day and 3661 s, printed 1 d 01:01:01.
    const std::int64_t wholeDays = seconds / 86400;
    const std::int64_t secondOfDay = seconds % 86400;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lld d %02d:%02d:%02d", static_cast<long long>(wholeDays),
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return buffer;
}

}  // namespace qalix
