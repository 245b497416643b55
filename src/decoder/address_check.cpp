// SPDX-License-Identifier: MIT
#include "decoder/address_check.h"

namespace qalix {

std::uint8_t ShiftRight(std::uint8_t value)
{
    std::uint8_t result = 0;
    for (int n = 7; n >= 1; --n) {
        if (value & (1u << n))
            result = static_cast<std::uint8_t>(result + (1u << (n - 1)));
    }
    return result;
}

std::uint8_t ShiftRightTimes(std::uint8_t value, int count)
{
    for (int i = 0; i < count; ++i)
        value = ShiftRight(value);
    return value;
}

std::string AddressText(std::span<const std::uint8_t> frame, int firstPosition)
{
    const int ssidPosition = firstPosition + 6;
    if (firstPosition < 1 || frame.size() < static_cast<std::size_t>(ssidPosition))
        return {};
    std::string text;
    for (int position = firstPosition; position < ssidPosition; ++position)
        text += static_cast<char>(ShiftRightTimes(frame[static_cast<std::size_t>(position - 1)], 1));
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        text.clear();
    else
        text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    const int ssid = (frame[static_cast<std::size_t>(ssidPosition - 1)] & 0x1E) / 2;
    if (ssid > 0)
        text += "-" + std::to_string(ssid);
    return text;
}

std::string DestinationText(std::span<const std::uint8_t> frame) { return AddressText(frame, 2); }

bool IsBeaconAddress(std::span<const std::uint8_t> frame)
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
