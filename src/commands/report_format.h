// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/record_store.h"

namespace qalix {

inline constexpr const char* kProgramTitle = "QALIX Telemetry Decoder";
/// The attribution shown after the title in reports and in the about window.
inline constexpr const char* kAttribution = "Beacon telemetry of the QALIX satellite";

/// `text` followed by blanks up to `width` characters; never cut.
std::string PadRight(std::string_view text, int width);

/// The report's 19 lines, CRLF after each: title, rule, an empty line and
/// one line for each pair of fields 1 and 2 up to 31 and 32, with the
/// captions and units of the catalogue and the value texts as shown
/// (`valueTexts[0]` is field 1).
std::string ReportText(const std::array<std::string, kFieldCount>& valueTexts);

/// The report's path for a capture: the capture's path cut before the first
/// "." of its file name (a leading dot does not count), plus ".tlm"; a file
/// name without a dot gets ".tlm" appended.
std::string ReportPathFor(const std::string& capturePath);

}  // namespace qalix
