// SPDX-License-Identifier: MIT
#include "decoder/reception_time.h"

#include <cstdio>

#include "decoder/address_check.h"

namespace qalix {

std::optional<std::uint64_t> TimestampOf(std::span<const std::uint8_t> frame)
{
    if (frame.size() != 9 || frame[0] != kTimestampCommand)
        return std::nullopt;
    std::uint64_t milliseconds = 0;
    for (std::size_t i = 1; i < 9; ++i)
        milliseconds = milliseconds << 8 | frame[i];
    return milliseconds;
}

std::string ReceptionTimeText(std::uint64_t milliseconds)
{
    const std::uint64_t seconds = milliseconds / 1000;
    const auto days = static_cast<std::int64_t>(seconds / 86400);
    const std::uint64_t secondOfDay = seconds % 86400;

    // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar).
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    // ISO 8601 writes a year beyond 9999 with its sign; only corrupt timestamps get there.
    char text[64];
    std::snprintf(text, sizeof text, "%s%04lld-%02lld-%02lldT%02llu:%02llu:%02llu.%03lluZ",
                  year > 9999 ? "+" : "", static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<unsigned long long>(secondOfDay / 3600),
                  static_cast<unsigned long long>(secondOfDay / 60 % 60),
                  static_cast<unsigned long long>(secondOfDay % 60),
                  static_cast<unsigned long long>(milliseconds % 1000));
    return text;
}

}  // namespace qalix
