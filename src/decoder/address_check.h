// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qalix {

/// The beacon call sign; frames addressed to anything else are not ours.
inline constexpr const char* kBeaconDestination = "QALIX7";
/// KISS command byte of the timestamp frames that ground stations interleave.
inline constexpr std::uint8_t kTimestampCommand = 9;
/// Frame positions (1-based, command byte at 1) of the destination address.
inline constexpr int kAddressEnd = 8;

/// The byte shifted right by one bit, bit 7 of the result 0.
std::uint8_t ShiftRight(std::uint8_t value);
/// ShiftRight applied `count` times; a count of 0 or less leaves the byte as it is.
std::uint8_t ShiftRightTimes(std::uint8_t value, int count);

/// The AX.25 address whose call sign starts at frame position `firstPosition`
/// (2 for the destination, 9 for the source) as text: six characters shifted
/// right, blanks trimmed at both ends, "-SSID" appended when the SSID (bits 1
/// to 4 of the seventh byte) is not 0. Empty when the frame ends before it.
std::string AddressText(std::span<const std::uint8_t> frame, int firstPosition);

/// Most characters of an AddressText: six of the call sign, "-15".
inline constexpr std::size_t kAddressTextRoom = 9;

/// Writes AddressText(frame, firstPosition) to `to` and returns its end,
/// without a string: the frame listing names two addresses for each of
/// millions of frames.
char* WriteAddressText(char* to, std::span<const std::uint8_t> frame, int firstPosition);

/// The AX.25 destination of `frame` (command byte first) as text: positions 2
/// to 7 shifted right, blanks trimmed at both ends, "-SSID" appended when the
/// SSID (bits 1 to 4 of position 8) is not 0. Needs at least kAddressEnd bytes.
std::string DestinationText(std::span<const std::uint8_t> frame);

/// True when the frame is addressed to kBeaconDestination with SSID 0 and its
/// command byte is not kTimestampCommand. Frames shorter than an address never pass.
inline bool IsBeaconAddress(std::span<const std::uint8_t> frame)
{
    if (frame.size() < static_cast<std::size_t>(kAddressEnd) || frame[0] == kTimestampCommand)
        return false;
    // Same decision as comparing DestinationText with the call sign, without building a string
    // for each of the many frames of other stations.
    for (int i = 0; i < 6; ++i) {
        if ((frame[1 + i] >> 1) != static_cast<std::uint8_t>(kBeaconDestination[i]))
            return false;
    }
    return (frame[kAddressEnd - 1] & 0x1E) == 0;
}

}  // namespace qalix
