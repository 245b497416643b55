// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace qalix {

/// A path as printed in messages and listings: control characters (C0, DEL,
/// C1) and bytes that are not UTF-8 become "\xNN", a backslash becomes "\\",
/// everything else (blanks, letters of any script) stays as it is. A file name
/// may hold any byte but "/" and NUL; printed raw, a newline or tab in it
/// would break the one-line-per-item shape of the output.
std::string PrintablePath(std::string_view path);

}  // namespace qalix
