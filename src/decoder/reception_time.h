// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qalix {

/// The reception time carried by a ground station's timestamp frame (KISS
/// command 9, then milliseconds since 1970-01-01 UTC as 8 bytes big-endian);
/// no value for a frame of another shape.
std::optional<std::uint64_t> TimestampOf(std::span<const std::uint8_t> frame);

/// `milliseconds` since 1970-01-01 UTC (leap seconds not counted) in ISO 8601,
/// to the millisecond: "2026-03-01T10:00:00.302Z"; a year beyond 9999 takes
/// its sign, as the standard's expanded form asks: "+10000-01-01T00:00:00.000Z".
std::string ReceptionTimeText(std::uint64_t milliseconds);

/// A moment as a date of the proleptic Gregorian calendar and a time of day, UTC.
struct CivilTime {
    std::int64_t year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int millisecond;
};

/// `milliseconds` since 1970-01-01 UTC (leap seconds not counted) as a civil date and time.
CivilTime CivilTimeOf(std::uint64_t milliseconds);

/// Most characters of ReceptionTimeText, whatever the year.
inline constexpr std::size_t kReceptionTimeRoom = 32;

/// Writes the ReceptionTimeText of many times in a row without a string per
/// call, for the exporter's millions of lines: the date of the last day
/// written is kept, and a time on that day costs only its time of day.
class ReceptionTimeWriter {
public:
    /// Writes ReceptionTimeText(milliseconds) to `to`, which has room for
    /// kReceptionTimeRoom characters, and returns the end of what it wrote.
    char* Write(char* to, std::uint64_t milliseconds);

private:
    static constexpr std::uint64_t kNoDay = ~std::uint64_t{0};  // beyond the last day of any time
    std::uint64_t day_ = kNoDay;  // days since 1970-01-01 of date_
    std::array<char, 11> date_{};  // "2026-03-01T"
};

}  // namespace qalix
