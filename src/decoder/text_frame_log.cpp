// SPDX-License-Identifier: MIT
#include "decoder/text_frame_log.h"

#include <algorithm>

#include "decoder/kiss_reader.h"

namespace qalix {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads `count` digits at `at`; no value when any is not a digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A first field that starts like a date is meant as the time: when it is no
// valid time the line is unreadable rather than a frame without a time.
bool LooksLikeDate(std::string_view field) { return Digits(field, 0, 4) && field.size() > 4 && field[4] == '-'; }

// The bytes of a field of hex digits (blanks between them allowed), or none.
bool IsHexField(std::string_view field)
{
    std::size_t digits = 0;
    for (char c : field) {
        if (IsBlank(c))
            continue;
        if (HexValue(c) < 0)
            return false;
        ++digits;
    }
    return digits > 0 && digits % 2 == 0;
}

void DecodeHexField(std::string_view field, FrameLine& out)
{
    out.bytes.assign(1, 0x00);  // the KISS command byte of a data frame
    out.length = 1;
    int high = -1;
    for (char c : field) {
        if (IsBlank(c))
            continue;
        const int nibble = HexValue(c);
        if (high < 0) {
            high = nibble;
            continue;
        }
        if (out.bytes.size() < kFrameCapacity)
            out.bytes.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
        ++out.length;
        high = -1;
    }
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const auto bar = line.find('|');
        fields.push_back(Trim(line.substr(0, bar)));
        if (bar == std::string_view::npos)
            return fields;
        line.remove_prefix(bar + 1);
    }
}

bool IsSkipped(std::string_view line)
{
    line = Trim(line);
    return line.empty() || line.front() == '#';
}

// Whether a line cut short can still be a frame line: its first field so far
// holds only what a time or hex digits are made of. Decides a binary capture
// at its first byte instead of after its first line feed.
bool CouldStartFrameLine(std::string_view prefix)
{
    const auto bar = prefix.find('|');
    if (bar != std::string_view::npos) {
        const std::string_view first = Trim(prefix.substr(0, bar));
        return ParseUtcTime(first) || IsHexField(first);
    }
    const std::string_view first = Trim(prefix);
    return std::all_of(first.begin(), first.end(), [](char c) {
        return HexValue(c) >= 0 || IsBlank(c) || c == '-' || c == ':' || c == '.' || c == 'T' || c == 'Z';
    });
}

}  // namespace

std::optional<std::uint64_t> ParseUtcTime(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.back() == 'Z')
        text.remove_suffix(1);
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    if (*year < 1970 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    int milliseconds = 0;
    if (text.size() > 19) {
        const std::string_view fraction = text.substr(20);
        if (text[19] != '.' || fraction.empty() || fraction.size() > 9 ||
            !std::all_of(fraction.begin(), fraction.end(), IsDigit))
            return std::nullopt;
        // Further digits are dropped, not rounded: a frame never moves into the next second.
        for (std::size_t i = 0; i < 3; ++i)
            milliseconds = milliseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    }
    const std::int64_t days = DaysFromCivil(*year, *month, *day);
    const std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second;
    return static_cast<std::uint64_t>(seconds) * 1000 + static_cast<std::uint64_t>(milliseconds);
}

LineKind ParseFrameLine(std::string_view line, FrameLine& out)
{
    if (IsSkipped(line))
        return LineKind::Skipped;
    const std::vector<std::string_view> fields = SplitFields(line);
    std::size_t first = 0;
    const std::optional<std::uint64_t> time = ParseUtcTime(fields[0]);
    if (time)
        first = 1;
    else if (LooksLikeDate(fields[0]))
        return LineKind::Unreadable;
    // Without a time the frame is the first field; after one, the first
    // field of hex digits (a hex log may put a length field before it).
    const std::size_t last = time ? fields.size() : 1;
    for (std::size_t i = first; i < last; ++i) {
        if (!IsHexField(fields[i]))
            continue;
        DecodeHexField(fields[i], out);
        out.time = time;
        out.station.clear();
        if (time && i == 1 && fields.size() >= 4)
            out.station = std::string(fields[3]);
        return LineKind::Frame;
    }
    return LineKind::Unreadable;
}

CaptureFormat SniffCaptureFormat(std::span<const std::uint8_t> head, bool atEnd)
{
    // Only the first kFormatSniffBytes count, so the answer is the same however
    // the capture arrives in blocks; a line running past them is judged by its start.
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    const std::string_view looked = text.substr(0, kFormatSniffBytes);
    const bool cutByLimit = text.size() >= kFormatSniffBytes;
    const bool cutByEnd = atEnd && !cutByLimit;
    FrameLine ignored;
    for (std::size_t at = 0; at < looked.size();) {
        const auto lf = looked.find('\n', at);
        if (lf == std::string_view::npos) {
            const std::string_view part = looked.substr(at);
            if (IsSkipped(part))
                return cutByEnd || cutByLimit ? CaptureFormat::Kiss : CaptureFormat::Undecided;
            if (!CouldStartFrameLine(part))
                return CaptureFormat::Kiss;
            if (cutByEnd)
                return ParseFrameLine(part, ignored) == LineKind::Frame ? CaptureFormat::TextLog : CaptureFormat::Kiss;
            return cutByLimit ? CaptureFormat::TextLog : CaptureFormat::Undecided;
        }
        switch (ParseFrameLine(looked.substr(at, lf - at), ignored)) {
        case LineKind::Frame:
            return CaptureFormat::TextLog;
        case LineKind::Unreadable:
            return CaptureFormat::Kiss;
        case LineKind::Skipped:
            break;
        }
        at = lf + 1;
    }
    return cutByLimit || atEnd ? CaptureFormat::Kiss : CaptureFormat::Undecided;
}

void TextLogFrames::Add(const FrameLine& frame, std::uint64_t line, std::uint64_t offset)
{
    auto [station, added] = stationIndex_.try_emplace(frame.station, static_cast<std::uint32_t>(stations_.size()));
    if (added)
        stations_.push_back(frame.station);
    allTimed_ = allTimed_ && frame.time.has_value();
    kept_.push_back({bytes_.size(), frame.bytes.size(), frame.length, frame.time, station->second, line, offset});
    bytes_.insert(bytes_.end(), frame.bytes.begin(), frame.bytes.end());
}

}  // namespace qalix
