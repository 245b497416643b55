// SPDX-License-Identifier: MIT
// Text frame logs: one frame per line in hex, as database exports of received
// frames and operators' own logs give them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "decoder/byte_arena.h"

namespace qalix {

/// Bytes at the start of a capture searched for the line that decides its format.
inline constexpr std::size_t kFormatSniffBytes = 4096;
/// Longer lines are unreadable lines; no line is kept beyond this.
inline constexpr std::size_t kMaxTextLineBytes = 64 * 1024;

/// `YYYY-MM-DD HH:MM:SS` UTC ("T" for the blank, a fraction of 1 to 9 digits
/// and a trailing "Z" accepted) as milliseconds since 1970-01-01, further
/// digits of the fraction dropped. No value for anything else.
std::optional<std::uint64_t> ParseUtcTime(std::string_view text);

/// What a line of a text frame log holds.
enum class LineKind {
    Skipped,     ///< blank, or a comment ("#" first)
    Frame,       ///< a frame line
    Unreadable,  ///< anything else
};

/// One frame line, split into its parts.
struct FrameLine {
    /// The frame as a KISS data frame would hold it: command byte 0x00 first,
    /// then the line's bytes; only the first kFrameCapacity are kept.
    std::vector<std::uint8_t> bytes;
    std::size_t length = 0;  ///< all bytes with the command byte, beyond the capacity too
    std::optional<std::uint64_t> time;
    std::string station;     ///< receiving station, where the line names one
};

/// Reads one line (without its line end; a trailing CR is ignored). Fields
/// split at "|" with blanks around them ignored; an optional UTC time first;
/// the frame is the first field after it made of an even number of hex
/// digits once blanks are taken out; `time|HEX|observation|station` names
/// the station. `out` is written only for a frame line.
LineKind ParseFrameLine(std::string_view line, FrameLine& out);

/// The format of a capture, from its first bytes.
enum class CaptureFormat {
    Undecided,  ///< not enough bytes yet
    Kiss,
    TextLog,
};

/// Decides the format from `head`, the first bytes of a capture: a text
/// frame log when its first line that is neither blank nor a comment is a
/// frame line, else KISS. The line is looked for within the first
/// kFormatSniffBytes; `atEnd` says `head` is the whole capture.
CaptureFormat SniffCaptureFormat(std::span<const std::uint8_t> head, bool atEnd);

/// The frame lines of one text log, kept until its end: an export lists the
/// newest frame first, so the order they are taken in is known only then.
class TextLogFrames {
public:
    /// One kept frame line, as handed on by Take.
    struct Entry {
        std::span<const std::uint8_t> bytes;  ///< command byte 0x00 first, at most kFrameCapacity
        std::size_t length;
        std::optional<std::uint64_t> time;
        std::string_view station;
        std::uint64_t line;
        std::uint64_t offset;  ///< byte offset of the line in the capture
    };

    void Add(const FrameLine& frame, std::uint64_t line, std::uint64_t offset);
    /// Calls `onEntry(const Entry&)` for every frame line: oldest first
    /// (equal times in file order) when every one has a time, else in file order.
    template <class OnEntry>
    void Take(OnEntry&& onEntry) const;

private:
    struct Kept {
        std::span<const std::uint8_t> bytes;  // in arena_
        std::size_t length;
        std::optional<std::uint64_t> time;
        std::uint32_t station;  // into stations_
        std::uint64_t line;
        std::uint64_t offset;
    };
    ByteArena arena_;
    std::vector<Kept> kept_;
    std::vector<std::string> stations_{std::string()};
    std::unordered_map<std::string, std::uint32_t> stationIndex_{{std::string(), 0}};
    bool allTimed_ = true;
};

template <class OnEntry>
void TextLogFrames::Take(OnEntry&& onEntry) const
{
    std::vector<std::uint32_t> order(kept_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (allTimed_)
        std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) { return *kept_[a].time < *kept_[b].time; });
    for (std::uint32_t i : order) {
        const Kept& k = kept_[i];
        onEntry(Entry{k.bytes, k.length, k.time, stations_[k.station], k.line, k.offset});
    }
}

/// Splits the bytes of a text log into lines across blocks, keeping at most
/// kMaxTextLineBytes of a line so memory stays bounded whatever the input.
class LineSplitter {
public:
    /// One complete line, its end (LF or CRLF) removed.
    struct Line {
        std::string_view text;  ///< empty when `tooLong`
        std::uint64_t number;   ///< 1 for the first line
        std::uint64_t offset;   ///< byte offset of its first byte in the capture
        bool tooLong;
    };

    /// Calls `onLine(const Line&)` for every line that `block` completes.
    template <class OnLine>
    void Feed(std::span<const std::uint8_t> block, OnLine&& onLine);
    /// Calls `onLine` for a last line without a line end, if any.
    template <class OnLine>
    void Finish(OnLine&& onLine);

private:
    template <class OnLine>
    void EndLine(OnLine& onLine);

    std::string line_;
    std::uint64_t number_ = 1;
    std::uint64_t lineOffset_ = 0;
    std::uint64_t streamOffset_ = 0;
    bool tooLong_ = false;
    bool started_ = false;  // bytes of the current line were seen
};

template <class OnLine>
void LineSplitter::EndLine(OnLine& onLine)
{
    std::string_view text = line_;
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    const bool tooLong = tooLong_ || text.size() > kMaxTextLineBytes;
    onLine(Line{tooLong ? std::string_view() : text, number_, lineOffset_, tooLong});
    line_.clear();
    tooLong_ = false;
    started_ = false;
    ++number_;
}

template <class OnLine>
void LineSplitter::Feed(std::span<const std::uint8_t> block, OnLine&& onLine)
{
    const char* const begin = reinterpret_cast<const char*>(block.data());
    const char* const end = begin + block.size();
    const char* p = begin;
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!started_) {
            started_ = true;
            lineOffset_ = streamOffset_ + static_cast<std::uint64_t>(p - begin);
            if (lf) {
                // The whole line lies in this block: handed over in place.
                std::string_view text(p, static_cast<std::size_t>(lf - p));
                if (!text.empty() && text.back() == '\r')
                    text.remove_suffix(1);
                const bool tooLong = text.size() > kMaxTextLineBytes;
                onLine(Line{tooLong ? std::string_view() : text, number_++, lineOffset_, tooLong});
                started_ = false;
                p = lf + 1;
                continue;
            }
        }
        const auto n = static_cast<std::size_t>((lf ? lf : end) - p);
        // One byte beyond the limit is kept for the CR of a CRLF line end.
        if (!tooLong_ && line_.size() + n <= kMaxTextLineBytes + 1) {
            line_.append(p, n);
        } else if (!tooLong_) {
            tooLong_ = true;
            std::string().swap(line_);
        }
        if (!lf)
            break;
        EndLine(onLine);
        p = lf + 1;
    }
    streamOffset_ += block.size();
}

template <class OnLine>
void LineSplitter::Finish(OnLine&& onLine)
{
    if (started_)
        EndLine(onLine);
}

}  // namespace qalix
