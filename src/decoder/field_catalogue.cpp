// SPDX-License-Identifier: MIT
#include "decoder/field_catalogue.h"

#include <limits>

#include "decoder/temp_table.h"

namespace qalix {

ValueRange FieldRange(const FieldSpec& field)
{
    switch (field.conversion) {
    case Conversion::RawByte:
        return {0, 255};
    case Conversion::ScaledByte:
        // Battery voltage, for one, tops out at 255 × 0.03921568 ≈ 10.0 V.
        return {0, 255 * field.factor};
    case Conversion::Temperature:
        return {TempTable.front(), TempTable.back()};
    case Conversion::Count:
        return {0, 65535};
    case Conversion::Uptime:
        // With kUptimeFactor the full 32-bit count reaches about 298 261.6 days.
        return {0, std::numeric_limits<std::uint32_t>::max() * field.factor};
    case Conversion::SwitchBit:
        return {0, 1};
    }
    // Reached only for a conversion value outside the listed cases.
    return {0, 0};
}

}  // namespace qalix
