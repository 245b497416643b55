// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace qalix {

/// Bytes read from a capture at a time.
inline constexpr std::size_t kCaptureBlockSize = 256 * 1024;

/// Reads the file at `path` from its start, handing each block of at most
/// kCaptureBlockSize bytes to `onBlock`; `onBlock` returns false to stop early.
/// Returns "" when the file was read (or stopped), else a message naming the
/// path (unprintable bytes escaped) and the system's reason: "Cannot read <path>: <reason>".
std::string ReadCaptureFile(const std::string& path,
                            const std::function<bool(std::span<const std::uint8_t>)>& onBlock);

}  // namespace qalix
