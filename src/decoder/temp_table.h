// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qalix {

/// Whole degrees Celsius for the raw temperature bytes 0 to 242 (calibration
/// data of the sensors, not a formula). Bytes 243 to 255 have no entry.
inline constexpr std::array<std::int16_t, 243> TempTable = {
    -61, -51, -41, -35, -31, -27, -23, -21, -19, -16,
    -14, -13, -11, -10, -8, -7, -5, -4, -3, -2,
    -1, 0, 1, 2, 3, 4, 5, 6, 7, 7,
    8, 9, 9, 10, 11, 11, 12, 13, 14, 14,
    15, 16, 16, 17, 17, 18, 18, 19, 19, 20,
    20, 21, 22, 22, 23, 23, 24, 24, 25, 25,
    26, 27, 27, 28, 29, 29, 30, 30, 31, 31,
    32, 32, 33, 33, 34, 34, 35, 35, 35, 36,
    36, 37, 37, 37, 38, 38, 38, 39, 39, 39,
    39, 40, 40, 41, 41, 42, 42, 43, 43, 43,
    44, 44, 45, 45, 46, 46, 46, 47, 47, 48,
    48, 48, 49, 49, 49, 50, 50, 51, 51, 52,
    52, 53, 53, 53, 54, 54, 55, 55, 56, 56,
    56, 57, 57, 58, 58, 58, 59, 59, 60, 60,
    60, 61, 61, 62, 62, 63, 63, 64, 64, 65,
    65, 66, 66, 67, 67, 68, 68, 68, 69, 69,
    70, 70, 71, 71, 72, 72, 73, 73, 74, 75,
    75, 76, 76, 77, 77, 78, 78, 79, 79, 80,
    80, 81, 82, 82, 83, 84, 84, 85, 86, 86,
    87, 87, 88, 89, 89, 90, 91, 91, 92, 93,
    94, 95, 95, 96, 97, 98, 99, 99, 100, 101,
    102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    113, 114, 115, 117, 118, 119, 120, 122, 124, 125,
    127, 129, 131, 133, 135, 137, 139, 141, 144, 147,
    150, 153, 156,
};

/// The table entry for `raw`, or no value for 243 to 255.
inline std::optional<int> LookupTemperature(std::uint8_t raw)
{
    if (raw >= TempTable.size())
        return std::nullopt;
    return TempTable[raw];
}

}  // namespace qalix
