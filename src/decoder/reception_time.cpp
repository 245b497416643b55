// SPDX-License-Identifier: MIT
#include "decoder/reception_time.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "decoder/decimal_digits.h"

namespace qalix {

CivilTime CivilTimeOf(std::uint64_t milliseconds)
{
    const std::uint64_t seconds = milliseconds / 1000;
    const std::uint64_t days = seconds / 86400;
    const auto secondOfDay = static_cast<int>(seconds % 86400);

    // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar),
    // counted from 0000-03-01 so that leap days end the year. No count is negative:
    // unsigned divisions are the cheaper ones.
    const std::uint64_t z = days + 719468;
    const std::uint64_t era = z / 146097;
    const std::uint64_t dayOfEra = z - era * 146097;
    const std::uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const auto year = static_cast<std::int64_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year,
            month,
            day,
            secondOfDay / 3600,
            secondOfDay / 60 % 60,
            secondOfDay % 60,
            static_cast<int>(milliseconds % 1000)};
}

std::string ReceptionTimeText(std::uint64_t milliseconds)
{
    // ISO 8601 writes a year beyond 9999 with its sign; only corrupt timestamps get there.
    const CivilTime t = CivilTimeOf(milliseconds);
    char text[64];
    std::snprintf(text, sizeof text, "%s%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year > 9999 ? "+" : "",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    return text;
}

char* ReceptionTimeWriter::WriteOnNewDay(char* to, std::uint64_t milliseconds)
{
    const CivilTime t = CivilTimeOf(milliseconds);
    if (t.year > 9999) {  // only corrupt timestamps: the year takes its sign
        const std::string text = ReceptionTimeText(milliseconds);
        return std::copy(text.begin(), text.end(), to);
    }
    const auto year = static_cast<unsigned>(t.year);
    char date[sizeof date_] = {};
    char* p = WriteTwoDigits(date, year / 100);
    p = WriteTwoDigits(p, year % 100);
    *p++ = '-';
    p = WriteTwoDigits(p, static_cast<unsigned>(t.month));
    *p++ = '-';
    p = WriteTwoDigits(p, static_cast<unsigned>(t.day));
    *p = 'T';
    std::memcpy(date_.data(), date, sizeof date_);
    day_ = milliseconds / kDay;
    return Store(to, TextOf(milliseconds % kDay));
}

}  // namespace qalix
