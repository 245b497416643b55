// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "commands/text_buffer.h"
#include "decoder/address_check.h"
#include "decoder/beacon_decoder.h"
#include "decoder/capture_decoder.h"
#include "decoder/decimal_digits.h"
#include "decoder/kiss_reader.h"
#include "decoder/reception_time.h"

namespace qalix {

/// The header of the frame listing: tab-separated column names, then a line
/// feed. The first column is the capture's path, which the caller writes
/// (escaped, then a tab) in front of each AppendFrameLine.
std::string FrameListingHeader();

/// What became of a frame, for the listing: "record N", "timestamp <time>",
/// "not addressed to QALIX7", "too short", "duplicate of record N" or
/// "unreadable line N".
std::string FateText(const FrameReport& report);

/// Appends the fate text of a frame to `out`: `recordNumber` is the record it
/// became or repeats, `line` its line in a text log.
void AppendFateText(std::string& out, FrameFate fate, const KissFrame& frame, std::uint64_t recordNumber,
                    std::uint64_t line);

/// Bytes of a frame that FateText and AppendFrameLine read at most: the
/// command byte, both addresses, a timestamp's time.
inline constexpr std::size_t kListedFrameBytes = 16;

/// What the listing line of a frame needs, copied from the frame so that the
/// line can be made after the reader has moved on.
struct ListedFrame {
    explicit ListedFrame(const FrameReport& report)
        : offset(report.frame.offset), length(report.frame.length), badEscape(report.frame.badEscape),
          fate(report.fate), recordNumber(report.record), line(report.line), receptionTime(report.receptionTime),
          kept(static_cast<std::uint8_t>(std::min(report.frame.bytes.size(), kListedFrameBytes)))
    {
        CopyHead(report.frame.bytes.data());
    }

    /// The frame as the listing sees it: its first bytes only.
    KissFrame Frame() const { return KissFrame{{head.data(), kept}, length, offset, badEscape}; }

    std::uint64_t offset;
    std::size_t length;
    bool badEscape;
    FrameFate fate;
    std::uint64_t recordNumber;
    std::uint64_t line;
    std::optional<std::uint64_t> receptionTime;
    std::uint8_t kept;
    std::array<std::uint8_t, kListedFrameBytes> head{};

private:
    // Copies the first `kept` bytes by two words that may overlap, for the
    // common lengths: a library call costs more than the copy.
    void CopyHead(const std::uint8_t* from)
    {
        static_assert(kListedFrameBytes == 16);
        if (kept >= 8) {
            std::memcpy(head.data(), from, 8);
            std::memcpy(head.data() + kept - 8, from + kept - 8, 8);
        } else {
            std::copy_n(from, kept, head.begin());
        }
    }
};

/// Appends the listing line of one frame: offset of its opening 0xC0, decoded
/// length, command byte, destination and source, reception time, `fate` and
/// its framing faults, tab-separated.
void AppendFrameLine(std::string& out, const KissFrame& frame, std::string_view fate,
                     const std::optional<std::uint64_t>& receptionTime);

/// Writes the destination and source columns of the listing, the tab between
/// them included. The texts of the last frames' addresses are kept: a
/// station's frames repeat them, and finding a text costs less than making it.
class AddressColumns {
public:
    /// Most characters written: two call signs with SSIDs, every character escaped, and the tab.
    static constexpr std::size_t kRoom = 2 * 4 * kAddressTextRoom + 1;

    /// Writes the columns of `frame` to `p`, which has room for kRoom characters.
    /// Defined in line in frame_listing.cpp, for the line writer there.
    char* Write(char* p, std::span<const std::uint8_t> frame);

private:
    static constexpr std::size_t kKeyBytes = 14;  // both addresses, from the frame's second byte
    struct Entry {
        std::uint64_t key[2];
        std::uint8_t length = 0;  // none kept yet
        std::array<char, kRoom> text;
    };
    std::array<Entry, 256> entries_{};
};

/// Writes the listing lines of many frames: the capture column, then what
/// AppendFrameLine writes with the frame's fate text. Straight into the
/// output, and a reception time on the day of the one before costs only its
/// time of day: the listing has a line for each of millions of frames.
class FrameLineWriter {
public:
    void Append(TextBuffer& out, std::string_view captureColumn, const ListedFrame& listed);

private:
    ReceptionTimeWriter times_;
    AddressColumns addresses_;
    RisingDecimalWriter offsets_;
};

}  // namespace qalix
