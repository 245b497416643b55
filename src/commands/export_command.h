// SPDX-License-Identifier: MIT
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "decoder/capture_decoder.h"

namespace qalix {

inline constexpr const char* kVersion = "0.2";

/// One line about a capture, for the operator: path (unprintable bytes
/// escaped), frames read, beacons taken, the frames left out by reason, and
/// whether the capture ended inside a frame.
std::string CaptureSummary(const std::string& path, const CaptureStats& stats, bool unterminatedAtEnd);

/// `qalix-export [-o FILE] [--report N] [--time | --frames] CAPTURE...` with `args` not holding the
/// program's name. The CSV goes to `out` unless -o names a file; messages go
/// to `err`. Returns 0 when all went well, 1 when a capture could not be
/// read or an output not written, 2 for a usage error.
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, char decimalPoint);

}  // namespace qalix
