// SPDX-License-Identifier: MIT
#pragma once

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

/// Appends the listing line of one frame: offset of its opening 0xC0, decoded
/// length, command byte, destination and source, reception time, `fate` and
/// its framing faults, tab-separated.
void AppendFrameLine(std::string& out, const KissFrame& frame, std::string_view fate,
                     const std::optional<std::uint64_t>& receptionTime);

}  // namespace qalix
