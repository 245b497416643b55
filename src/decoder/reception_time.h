// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "decoder/address_check.h"
#include "decoder/decimal_digits.h"

namespace qalix {

/// The reception time carried by a ground station's timestamp frame (KISS
/// command 9, then milliseconds since 1970-01-01 UTC as 8 bytes big-endian);
/// no value for a frame of another shape.
inline std::optional<std::uint64_t> TimestampOf(std::span<const std::uint8_t> frame)
{
    if (frame.size() != 9 || frame[0] != kTimestampCommand)
        return std::nullopt;
    std::uint64_t milliseconds;
    std::memcpy(&milliseconds, frame.data() + 1, sizeof milliseconds);
    if constexpr (std::endian::native == std::endian::little)
        milliseconds = __builtin_bswap64(milliseconds);  // big-endian in the frame
    return milliseconds;
}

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
/// written is kept, and a time on that day costs only its time of day, made
/// in line; a new day's date is made out of line.
class ReceptionTimeWriter {
public:
    /// Writes ReceptionTimeText(milliseconds) to `to`, which has room for
    /// kReceptionTimeRoom characters, and returns the end of what it wrote.
    char* Write(char* to, std::uint64_t milliseconds)
    {
        if (milliseconds == keptTime_) {
            std::memcpy(to, keptText_.data(), keptText_.size());
            return to + keptText_.size();
        }
        const std::uint64_t day = milliseconds / kDay;
        if (day != day_)
            return WriteOnNewDay(to, milliseconds);
        return WriteTimeOfDay(WriteDate(to), milliseconds - day * kDay);
    }

    /// Write, and keep the text for the next Write of the same time: the
    /// frame listed after a timestamp shows the time its line has just shown.
    /// Only where a repeat is likely: keeping costs a copy.
    char* WriteAndKeep(char* to, std::uint64_t milliseconds)
    {
        char* end = Write(to, milliseconds);
        if (end - to == static_cast<std::ptrdiff_t>(keptText_.size())) {  // a year past 9999 is not kept
            std::memcpy(keptText_.data(), to, keptText_.size());
            keptTime_ = milliseconds;
        }
        return end;
    }

private:
    static constexpr std::uint64_t kDay = 86'400'000;
    static constexpr std::uint64_t kNoDay = ~std::uint64_t{0};  // beyond the last day of any time

    // Makes and keeps the date of a time on another day than the last, and writes the time.
    char* WriteOnNewDay(char* to, std::uint64_t milliseconds);

    char* WriteDate(char* to) const
    {
        std::memcpy(to, date_.data(), date_.size());
        return to + date_.size();
    }

    // "10:00:00.302Z" for `ofDay` milliseconds into the day.
    static char* WriteTimeOfDay(char* p, std::uint64_t ofDay)
    {
        const auto second = static_cast<std::uint32_t>(ofDay / 1000);
        const auto millisecond = static_cast<std::uint32_t>(ofDay % 1000);
        p = WriteTwoDigits(p, second / 3600);
        *p++ = ':';
        p = WriteTwoDigits(p, second / 60 % 60);
        *p++ = ':';
        p = WriteTwoDigits(p, second % 60);
        *p++ = '.';
        *p++ = static_cast<char>('0' + millisecond / 100);
        p = WriteTwoDigits(p, millisecond % 100);
        *p++ = 'Z';
        return p;
    }

    std::uint64_t day_ = kNoDay;   // days since 1970-01-01 of date_
    std::array<char, 11> date_{};  // "2026-03-01T"
    // The time last kept, and its text: a date's 11 characters and a time of
    // day's 13. Time 0 and its text to begin with, so none needs a flag.
    std::uint64_t keptTime_ = 0;
    std::array<char, 24> keptText_ = {'1', '9', '7', '0', '-', '0', '1', '-', '0', '1', 'T', '0',
                                      '0', ':', '0', '0', ':', '0', '0', '.', '0', '0', '0', 'Z'};
};

}  // namespace qalix
