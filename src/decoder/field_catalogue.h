// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "store/record_store.h"

namespace qalix {

/// How a field's raw bytes become its engineering value.
enum class Conversion {
    RawByte,      ///< the byte's value
    ScaledByte,   ///< the byte times the factor
    Temperature,  ///< the TempTable entry of the byte
    Count,        ///< unsigned 16-bit little-endian
    Uptime,       ///< unsigned 32-bit little-endian times the factor, in days
    SwitchBit,    ///< (byte AND mask) / mask: 0 or 1
};

/// How a field's value is shown in its box and in the report.
enum class DisplayRule {
    ModeWord,     ///< "SAFE" for 0, else "NORMAL"
    StatusWord,   ///< "OK" for 0, else "WARNING"
    SwitchWord,   ///< "ON" for 1, else "OFF"
    WholeNumber,  ///< rounded to a whole number, halves to even
    Fixed4,       ///< pattern "0.0000"
    Fixed2,       ///< pattern "0.00"
};

struct FieldSpec {
    int number;
    const char* caption;  ///< trailing blanks belong to the caption
    const char* unit;
    int position;         ///< frame position (1-based, KISS command byte at 1) of the first byte
    Conversion conversion;
    double factor;        ///< ScaledByte and Uptime only
    std::uint8_t mask;    ///< SwitchBit only
    DisplayRule display;
};

inline constexpr double kCurrentFactor = 7.84313;
inline constexpr double kBatteryVoltageFactor = 0.03921568;
inline constexpr double kBusVoltageFactor = 0.01960784;
inline constexpr double kPanelVoltageFactor = 0.08488235;
inline constexpr double kUptimeFactor = 6.944444e-05;  // days per count

/// The beacon's 33 fields, in field-number order: the one definition of
/// captions, units, frame positions, conversions and display rules.
inline constexpr std::array<FieldSpec, kFieldCount> FieldCatalogue = {{
    {1, "Satellite Mode  ", "", 27, Conversion::RawByte, 0, 0, DisplayRule::ModeWord},
    {2, "Cmds Since Boot ", "", 28, Conversion::Count, 0, 0, DisplayRule::WholeNumber},
    {3, "Time Since Boot ", "days", 36, Conversion::Uptime, kUptimeFactor, 0, DisplayRule::Fixed4},
    {4, "EPS ", "", 44, Conversion::RawByte, 0, 0, DisplayRule::StatusWord},
    {5, "Batt Voltage    ", "V", 45, Conversion::ScaledByte, kBatteryVoltageFactor, 0, DisplayRule::Fixed2},
    {6, "Batt Temp   ", "dec C", 46, Conversion::Temperature, 0, 0, DisplayRule::WholeNumber},
    {7, "Batt Discharge Current  ", "mA", 47, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {8, "Batt Charge Current ", "mA", 48, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {9, "5V Bus Voltage  ", "V", 49, Conversion::ScaledByte, kBusVoltageFactor, 0, DisplayRule::Fixed2},
    {10, "5V Bus Current  ", "mA", 50, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {11, "3.3V Bus Voltage    ", "V", 51, Conversion::ScaledByte, kBusVoltageFactor, 0, DisplayRule::Fixed2},
    {12, "3.3V Bus Current    ", "mA", 52, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {13, "Solar Panel Volt/Curr   ", "", 53, Conversion::RawByte, 0, 0, DisplayRule::StatusWord},
    {14, "PVX1 Voltage    ", "V", 54, Conversion::ScaledByte, kPanelVoltageFactor, 0, DisplayRule::Fixed2},
    {15, "PVX1 Current    ", "mA", 55, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {16, "PVX2 Voltage    ", "V", 56, Conversion::ScaledByte, kPanelVoltageFactor, 0, DisplayRule::Fixed2},
    {17, "PVX2 Current    ", "mA", 57, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {18, "PVY1 Voltage    ", "V", 58, Conversion::ScaledByte, kPanelVoltageFactor, 0, DisplayRule::Fixed2},
    {19, "PVY1 Current    ", "mA", 59, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {20, "PVY2 Voltage    ", "V", 60, Conversion::ScaledByte, kPanelVoltageFactor, 0, DisplayRule::Fixed2},
    {21, "PVY2 Current    ", "mA", 61, Conversion::ScaledByte, kCurrentFactor, 0, DisplayRule::Fixed2},
    {22, "Solar Panel Temp    ", "", 62, Conversion::RawByte, 0, 0, DisplayRule::StatusWord},
    {23, "PVX1 Temp   ", "deg C", 63, Conversion::Temperature, 0, 0, DisplayRule::WholeNumber},
    {24, "PVX2 Temp   ", "deg C", 64, Conversion::Temperature, 0, 0, DisplayRule::WholeNumber},
    {25, "PVY1 Temp   ", "deg C", 65, Conversion::Temperature, 0, 0, DisplayRule::WholeNumber},
    {26, "PVY2 Temp   ", "deg C", 66, Conversion::Temperature, 0, 0, DisplayRule::WholeNumber},
    {27, "Radio   ", "", 83, Conversion::RawByte, 0, 0, DisplayRule::StatusWord},
    // The radio and CDH sensors report whole degrees directly, without the table.
    {28, "Radio Temp  ", "deg C", 84, Conversion::RawByte, 0, 0, DisplayRule::WholeNumber},
    {29, "CDH Temp    ", "deg C", 87, Conversion::RawByte, 0, 0, DisplayRule::WholeNumber},
    {30, "GPIO: Battery Heater    ", "V", 225, Conversion::SwitchBit, 0, 0x01, DisplayRule::SwitchWord},
    {31, "GPIO: ADM Resistor  ", "V", 225, Conversion::SwitchBit, 0, 0x02, DisplayRule::SwitchWord},
    {32, "GPIO: ZORBEL 3.3V  ", "A", 225, Conversion::SwitchBit, 0, 0x10, DisplayRule::SwitchWord},
    {33, "GPIO: ZORBEL 5.0V  ", "A", 225, Conversion::SwitchBit, 0, 0x80, DisplayRule::SwitchWord},
}};

/// Frame position of the last byte a field reads.
constexpr int LastPosition(const FieldSpec& field)
{
    switch (field.conversion) {
    case Conversion::Count:
        return field.position + 1;
    case Conversion::Uptime:
        return field.position + 3;
    default:
        return field.position;
    }
}

static_assert([] {
    int last = 0;
    for (const FieldSpec& field : FieldCatalogue)
        last = std::max(last, LastPosition(field));
    return static_cast<std::size_t>(last) == kBeaconBytesKept;
}(), "a record keeps the frame bytes up to the last field's");

/// The catalogue row of field `number`, 1 to kFieldCount.
inline const FieldSpec& Field(int number) { return FieldCatalogue[static_cast<std::size_t>(number - 1)]; }

/// The first frame position that a field reads: a beacon must reach it.
inline constexpr int kFirstFieldPosition = 27;

struct ValueRange {
    double min;
    double max;
};

/// The values a field can take, from its conversion.
ValueRange FieldRange(const FieldSpec& field);

}  // namespace qalix
