// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qalix {

/// The reception time carried by a ground station's timestamp frame (KISS
/// command 9, then milliseconds since 1970-01-01 UTC as 8 bytes big-endian);
/// no value for a frame of another shape.
std::optional<std::uint64_t> TimestampOf(std::span<const std::uint8_t> frame);

/// `milliseconds` since 1970-01-01 UTC (leap seconds not counted) in ISO 8601,
/// to the millisecond: "2026-03-01T10:00:00.302Z"; a year beyond 9999 takes
/// its sign, as the standard's expanded form asks: "+10000-01-01T00:00:00.000Z".
std::string ReceptionTimeText(std::uint64_t milliseconds);

}  // namespace qalix
