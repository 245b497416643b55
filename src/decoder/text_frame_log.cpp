// SPDX-License-Identifier: MIT
#include "decoder/text_frame_log.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoder/kiss_reader.h"

namespace qalix {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Hex digit values; kNotHex for every other byte. A table, since export
// lines are hundreds of digits each and this is their inner loop.
constexpr std::uint8_t kNotHex = 0xFF;
constexpr std::array<std::uint8_t, 256> kHexValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotHex);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        values['a' + i] = static_cast<std::uint8_t>(10 + i);
        values['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return values;
}();

bool IsHexDigit(char c) { return kHexValues[static_cast<unsigned char>(c)] != kNotHex; }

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

#if defined(__SSE2__)
// Decodes 16 hex digits at `p` into 8 bytes at `to`; false when any of them is
// no hex digit. Export lines are hundreds of digits each: this is their inner loop.
bool DecodeSixteenDigits(const unsigned char* p, std::uint8_t* to)
{
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digits = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
    const __m128i letters = _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    // Unsigned "less than" by saturating subtraction: x < n when (x -sat (n - 1)) is 0.
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_subs_epu8(digits, _mm_set1_epi8(9)), _mm_setzero_si128());
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_subs_epu8(letters, _mm_set1_epi8(5)), _mm_setzero_si128());
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF)
        return false;
    const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDigit, digits),
                                         _mm_andnot_si128(isDigit, _mm_add_epi8(letters, _mm_set1_epi8(10))));
    // Each 16-bit lane holds the high nibble in its low byte and the low nibble in its high byte.
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4),
                                       _mm_srli_epi16(nibbles, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(pairs, pairs));
    return true;
}
#endif

// Decodes a field of hex digits (blanks between them allowed) into `out` as
// a KISS data frame; false, with `out` unusable, for any other field.
bool DecodeHexField(std::string_view field, FrameLine& out)
{
    out.bytes.resize(kFrameCapacity);
    std::uint8_t* const bytes = out.bytes.data();
    bytes[0] = 0x00;  // the KISS command byte of a data frame
    std::size_t length = 1;
    const auto* p = reinterpret_cast<const unsigned char*>(field.data());
    const auto* const end = p + field.size();
#if defined(__SSE2__)
    while (end - p >= 16 && length + 8 <= kFrameCapacity && DecodeSixteenDigits(p, bytes + length)) {
        p += 16;
        length += 8;
    }
#endif
    int high = -1;
    while (p < end) {
        const unsigned char c = *p++;
        if (IsBlank(static_cast<char>(c)))
            continue;
        const std::uint8_t nibble = kHexValues[c];
        if (nibble == kNotHex)
            return false;
        if (high < 0) {
            high = nibble;
            continue;
        }
        if (length < kFrameCapacity)
            bytes[length] = static_cast<std::uint8_t>(high << 4 | nibble);
        ++length;
        high = -1;
    }
    if (high >= 0 || length == 1)
        return false;  // an odd number of digits, or none
    out.bytes.resize(std::min(length, kFrameCapacity));
    out.length = length;
    return true;
}

bool IsHexField(std::string_view field)
{
    FrameLine scratch;
    return DecodeHexField(field, scratch);
}

// The fields of a line, split at "|" and trimmed, without allocating: a line
// is read once and its fields in order.
class Fields {
public:
    explicit Fields(std::string_view line) : rest_(line) {}
    /// The next field; false after the last.
    bool Next(std::string_view& field)
    {
        if (done_)
            return false;
        const auto bar = rest_.find('|');
        field = Trim(rest_.substr(0, bar));
        if (bar == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(bar + 1);
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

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
        return IsHexDigit(c) || IsBlank(c) || c == '-' || c == ':' || c == '.' || c == 'T' || c == 'Z';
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
    Fields fields(line);
    std::string_view field;
    fields.Next(field);
    const std::optional<std::uint64_t> time = ParseUtcTime(field);
    if (!time) {
        // Without a time the frame is the first field; a date that is no date
        // is meant as a time, so the line is unreadable rather than untimed.
        if (LooksLikeDate(field) || !DecodeHexField(field, out))
            return LineKind::Unreadable;
        out.time.reset();
        out.station.clear();
        return LineKind::Frame;
    }
    // After a time, the first field of hex digits: a hex log may put a length field before it.
    for (int index = 1; fields.Next(field); ++index) {
        if (!DecodeHexField(field, out))
            continue;
        out.time = time;
        out.station.clear();
        // time|HEX|observation|station
        if (index == 1 && fields.Next(field) && fields.Next(field))
            out.station.assign(field);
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
    kept_.push_back({arena_.Store(frame.bytes), frame.length, frame.time, station->second, line, offset});
}

}  // namespace qalix
