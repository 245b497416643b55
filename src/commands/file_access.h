// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace qalix {

/// Gives the file open as `to` the owner, group, permission bits and access
/// ACL of the file open as `from`, so that a file replaced by `to` keeps who
/// may read and write it. The setuid and setgid bits are not carried over: new
/// content is no longer the program someone allowed to run with them.
/// Returns "" or what could not be kept and why, e.g. "its owner and group
/// cannot be kept: Operation not permitted".
std::string CopyAccess(int from, int to);

}  // namespace qalix
