// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qalix {

/// The little-endian number held by positions `first` (least significant) to
/// `last` (most significant) of `bytes`, counted from 1; a `last` of 0 or less
/// means the last byte. Read as two's complement unless `isUnsigned`.
/// A run outside the bytes, or longer than 8 bytes, gives 0.
double BytesToNumber(std::span<const std::uint8_t> bytes, int first, int last, bool isUnsigned);

/// Unsigned 16-bit little-endian value at frame position `position` (1-based);
/// no value when the frame ends before position + 1.
inline std::optional<std::uint32_t> ReadU16(std::span<const std::uint8_t> frame, int position)
{
    if (position < 1 || static_cast<std::size_t>(position) + 1 > frame.size())
        return std::nullopt;
    const std::uint8_t* p = frame.data() + (position - 1);
    return p[0] | std::uint32_t{p[1]} << 8;
}

/// Unsigned 32-bit little-endian value at frame position `position` (1-based);
/// no value when the frame ends before position + 3.
inline std::optional<std::uint32_t> ReadU32(std::span<const std::uint8_t> frame, int position)
{
    if (position < 1 || static_cast<std::size_t>(position) + 3 > frame.size())
        return std::nullopt;
    const std::uint8_t* p = frame.data() + (position - 1);
    return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace qalix
