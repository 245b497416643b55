// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "decoder/address_check.h"
#include "decoder/field_catalogue.h"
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

/// Sorts a decoded frame (KISS command byte first). In line: every frame of a capture comes here.
inline FrameFate ClassifyFrame(std::span<const std::uint8_t> frame)
{
    if (!frame.empty() && frame[0] == kTimestampCommand)
        return FrameFate::Timestamp;
    if (frame.size() < static_cast<std::size_t>(kAddressEnd))
        return FrameFate::TooShort;
    // The destination first: other stations' frames are often short and are
    // "not ours" rather than "too short".
    if (!IsBeaconAddress(frame))
        return FrameFate::NotAddressed;
    if (frame.size() < static_cast<std::size_t>(kFirstFieldPosition))
        return FrameFate::TooShort;
    return FrameFate::Beacon;
}

/// The 33 values of a beacon frame (command byte first). Fields whose bytes
/// lie beyond the frame's end, and temperatures without a table entry, have no value.
BeaconRecord DecodeBeaconFields(std::span<const std::uint8_t> frame);

}  // namespace qalix
