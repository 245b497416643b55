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
    char* Write(char* to, std::uint64_t milliseconds) { return WriteTime<false>(to, milliseconds); }

    /// Write, and keep the text for the next Write of the same time: the
    /// frame listed after a timestamp shows the time its line has just shown.
    /// Only where a repeat is likely: keeping costs three stores.
    char* WriteAndKeep(char* to, std::uint64_t milliseconds) { return WriteTime<true>(to, milliseconds); }

private:
    static constexpr std::uint64_t kDay = 86'400'000;
    static constexpr std::uint64_t kNoDay = ~std::uint64_t{0};  // beyond the last day of any time

    // The 24 characters of a time's text in three words, in the order of
    // memory. Made in registers and stored a word at a time: a text stored
    // byte by byte and read back in words would wait for the bytes to land.
    using Text = std::array<std::uint64_t, 3>;

    // Word by word: a wider load of words just stored would wait for them too.
    static char* Store(char* to, const Text& text)
    {
        for (std::uint64_t word : text) {
            std::memcpy(to, &word, sizeof word);
            to += sizeof word;
        }
        return to;
    }

    // `bits` (`width` bytes in memory order) moved to the text's byte `at`, within a word.
    static constexpr std::uint64_t Place(std::uint64_t bits, int at, int width)
    {
        if constexpr (std::endian::native == std::endian::little)
            return bits << (8 * at);
        else
            return bits << (8 * (8 - at - width));
    }

    static std::uint64_t TwoDigits(unsigned value, int at)
    {
        std::uint16_t pair;
        std::memcpy(&pair, &kDigitPairs[2 * std::size_t{value}], 2);
        return Place(pair, at, 2);
    }

    // The text of a time `ofDay` milliseconds into the kept date's day:
    // "2026-03-01T" then "10:00:00.302Z".
    Text TextOf(std::uint64_t ofDay) const
    {
        const auto second = static_cast<std::uint32_t>(ofDay / 1000);
        const auto millisecond = static_cast<std::uint32_t>(ofDay % 1000);
        return {date_[0],
                date_[1] | TwoDigits(second / 3600, 3) | Place(':', 5, 1) | TwoDigits(second / 60 % 60, 6),
                Place(':', 0, 1) | TwoDigits(second % 60, 1) | Place('.', 3, 1) |
                    Place('0' + millisecond / 100, 4, 1) | TwoDigits(millisecond % 100, 5) | Place('Z', 7, 1)};
    }

    template <bool kKeep>
    char* WriteTime(char* to, std::uint64_t milliseconds)
    {
        if (milliseconds == keptTime_)
            return Store(to, kept_);
        const std::uint64_t day = milliseconds / kDay;
        if (day != day_)
            return WriteOnNewDay(to, milliseconds);  // a new day's time is not kept: rare
        const Text text = TextOf(milliseconds - day * kDay);
        if constexpr (kKeep) {
            kept_ = text;
            keptTime_ = milliseconds;
        }
        return Store(to, text);
    }

    // Makes and keeps the date of a time on another day than the last, and writes the time.
    char* WriteOnNewDay(char* to, std::uint64_t milliseconds);

    std::uint64_t day_ = kNoDay;  // days since 1970-01-01 of date_
    // "2026-03-" and "01T" in the first three bytes of the second word.
    std::array<std::uint64_t, 2> date_{};
    // The time last kept and its text. Time 0 and its text to begin with, so none needs a flag.
    std::uint64_t keptTime_ = 0;
    Text kept_ = [] {
        Text text;
        std::memcpy(text.data(), "1970-01-01T00:00:00.000Z", sizeof text);
        return text;
    }();
};

}  // namespace qalix
