// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qalix {

/// Folder and name of a path, as written: "a/b" gives "a" and "b", "b" gives
/// "." and "b", "/b" gives "/" and "b", "a/" gives "a" and "".
std::pair<std::string, std::string> SplitPath(const std::string& path);

/// The descriptor `path` names when it names one of this process's own
/// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, also through links in the
/// folder part). Such an output is written through the descriptor: opening
/// the path would open the file anew, at its start and without the caller's
/// O_APPEND, instead of going on where the caller's redirection points.
std::optional<int> OwnDescriptor(const std::string& path);

}  // namespace qalix
