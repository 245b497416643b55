// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoder/beacon_decoder.h"
#include "decoder/capture_decoder.h"
#include "decoder/kiss_reader.h"

namespace qalix {

/// The header of the frame listing: tab-separated column names, then a line
/// feed. The first column is the capture's path, which the caller writes
/// (escaped, then a tab) in front of each AppendFrameLine.
std::string FrameListingHeader();

/// What became of a frame, for the listing: "record N", "timestamp <time>",
/// "not addressed to QALIX7", "too short", "duplicate of record N" or
/// "unreadable line N".
std::string FateText(const FrameReport& report);

/// Appends the listing line of one frame: offset of its opening 0xC0, decoded
/// length, command byte, destination and source, reception time, `fate` and
/// its framing faults, tab-separated.
void AppendFrameLine(std::string& out, const KissFrame& frame, std::string_view fate,
                     const std::optional<std::uint64_t>& receptionTime);

}  // namespace qalix
