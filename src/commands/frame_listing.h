// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoder/beacon_decoder.h"
#include "decoder/kiss_reader.h"

namespace qalix {

/// The header of the frame listing: tab-separated column names, then a line feed.
std::string FrameListingHeader();

/// What became of a frame, for the listing: "record N", "timestamp <time>",
/// "not addressed to QALIX7" or "too short". `recordNumber` counts beacons.
std::string FateText(FrameFate fate, const KissFrame& frame, std::uint64_t recordNumber);

/// Appends FateText(fate, frame, recordNumber) to `out`.
void AppendFateText(std::string& out, FrameFate fate, const KissFrame& frame, std::uint64_t recordNumber);

/// Bytes of a frame that FateText and AppendFrameLine read at most: the
/// command byte, both addresses, a timestamp's time.
inline constexpr std::size_t kListedFrameBytes = 16;

/// What the listing line of a frame needs, copied from the frame so that the
/// line can be made after the reader has moved on.
struct ListedFrame {
    ListedFrame(const KissFrame& frame, FrameFate frameFate, std::uint64_t frameRecordNumber,
                const std::optional<std::uint64_t>& frameReceptionTime)
        : offset(frame.offset), length(frame.length), badEscape(frame.badEscape), fate(frameFate),
          recordNumber(frameRecordNumber), receptionTime(frameReceptionTime),
          kept(static_cast<std::uint8_t>(std::min(frame.bytes.size(), kListedFrameBytes)))
    {
        std::copy_n(frame.bytes.begin(), kept, head.begin());
    }

    /// The frame as the listing sees it: its first bytes only.
    KissFrame Frame() const { return KissFrame{{head.data(), kept}, length, offset, badEscape}; }

    std::uint64_t offset;
    std::size_t length;
    bool badEscape;
    FrameFate fate;
    std::uint64_t recordNumber;
    std::optional<std::uint64_t> receptionTime;
    std::uint8_t kept;
    std::array<std::uint8_t, kListedFrameBytes> head{};
};

/// Appends the listing line of one frame: offset of its opening 0xC0, decoded
/// length, command byte, destination and source, reception time, `fate` and
/// its framing faults, tab-separated.
void AppendFrameLine(std::string& out, const KissFrame& frame, std::string_view fate,
                     const std::optional<std::uint64_t>& receptionTime);

}  // namespace qalix
