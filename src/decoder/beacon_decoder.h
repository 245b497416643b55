// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "store/record_store.h"

namespace qalix {

/// What became of one frame.
enum class FrameFate {
    Beacon,        ///< addressed to the beacon call sign and long enough: a record
    Timestamp,     ///< a ground station's timestamp frame (KISS command 9)
    NotAddressed,  ///< a frame of another station
    TooShort,      ///< too short to hold an address, or addressed to us but ending before the first field
    Duplicate,       ///< text logs: a beacon that another station's line gave already
    UnreadableLine,  ///< text logs: a line that holds no frame
};

/// Sorts a decoded frame (KISS command byte first).
FrameFate ClassifyFrame(std::span<const std::uint8_t> frame);

/// The 33 values of a beacon frame (command byte first). Fields whose bytes
/// lie beyond the frame's end, and temperatures without a table entry, have no value.
BeaconRecord DecodeBeaconFields(std::span<const std::uint8_t> frame);

}  // namespace qalix
