// SPDX-License-Identifier: MIT
#include "decoder/address_check.h"

#include <algorithm>
#include <string_view>

namespace qalix {

std::uint8_t ShiftRight(std::uint8_t value) { return static_cast<std::uint8_t>(value >> 1); }

std::uint8_t ShiftRightTimes(std::uint8_t value, int count)
{
    for (int i = 0; i < count; ++i)
        value = ShiftRight(value);
    return value;
}

// Writes nothing when firstPosition is below 1 or the seventh byte lies past the frame's end;
// positions are 1-based, so each byte's index is its position less one.
char* WriteAddressText(char* to, std::span<const std::uint8_t> frame, int firstPosition)
{
    const int ssidPosition = firstPosition + 6;
    if (firstPosition < 1 || frame.size() < static_cast<std::size_t>(ssidPosition))
        return to;
    char call[6];
    for (std::size_t i = 0; i < sizeof call; ++i)
        call[i] = static_cast<char>(ShiftRight(frame[static_cast<std::size_t>(firstPosition - 1) + i]));
    std::size_t first = 0;
    std::size_t last = sizeof call;
    // Trimming "  AB  " leaves "AB"; a call sign of six blanks leaves nothing, and only the SSID
    // may follow.
    while (first < last && call[first] == ' ')
        ++first;
    while (last > first && call[last - 1] == ' ')
        --last;
    to = std::copy(call + first, call + last, to);
    // Bits 1 to 4 give 0 to 15: a byte 0x6A masks to 0x0A, SSID 5, written "-5"; SSID 12 writes
    // "-1" then "2".
    const int ssid = (frame[static_cast<std::size_t>(ssidPosition - 1)] & 0x1E) / 2;
    if (ssid > 0) {
        *to++ = '-';
        if (ssid >= 10)
            *to++ = '1';
        *to++ = static_cast<char>('0' + ssid % 10);
    }
    return to;
}

std::string AddressText(std::span<const std::uint8_t> frame, int firstPosition)
{
    char text[kAddressTextRoom];
    return std::string(text, WriteAddressText(text, frame, firstPosition));
}

std::string DestinationText(std::span<const std::uint8_t> frame) { return AddressText(frame, 2); }

}  // namespace qalix
