// SPDX-License-Identifier: MIT
// Builds frames and captures byte by byte for tests, benchmarks and the sample generator.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "decoder/kiss_reader.h"

namespace qalix::test {

using Bytes = std::vector<std::uint8_t>;

/// Seven AX.25 address bytes: the call sign padded with blanks, each
/// character shifted left by one bit, then the SSID byte.
inline Bytes AddressBytes(std::string_view call, int ssid, bool lastAddress)
{
    Bytes bytes;
    for (std::size_t i = 0; i < 6; ++i)
        bytes.push_back(static_cast<std::uint8_t>((i < call.size() ? call[i] : ' ') << 1));
    bytes.push_back(static_cast<std::uint8_t>(0x60 | ((ssid & 0x0F) << 1) | (lastAddress ? 1 : 0)));
    return bytes;
}

/// A frame (command byte first) from `source` to `destination`: addresses,
/// control 0x03, PID 0xF0, then zero bytes up to `length` in all.
inline Bytes UiFrame(std::string_view destination, int destinationSsid, std::string_view source,
                     std::size_t length)
{
    Bytes frame{0x00};
    const Bytes dest = AddressBytes(destination, destinationSsid, false);
    const Bytes src = AddressBytes(source, 0, true);
    frame.insert(frame.end(), dest.begin(), dest.end());
    frame.insert(frame.end(), src.begin(), src.end());
    frame.push_back(0x03);
    frame.push_back(0xF0);
    frame.resize(length > frame.size() ? length : frame.size(), 0x00);
    frame.resize(length);
    return frame;
}

/// A beacon frame of `length` bytes (225 reaches every field), all fields 0.
inline Bytes BeaconFrame(std::size_t length = 225) { return UiFrame("QALIX7", 0, "N0CALL", length); }

/// Sets the byte at frame position `position` (1-based, command byte at 1).
inline void SetAt(Bytes& frame, int position, std::uint8_t value) { frame.at(static_cast<std::size_t>(position - 1)) = value; }

/// A ground station's timestamp frame: command 9, milliseconds since 1970 big-endian.
inline Bytes TimestampFrame(std::uint64_t milliseconds)
{
    Bytes frame{0x09};
    for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(milliseconds >> shift));
    return frame;
}

/// The frame with KISS escapes, between an opening and a closing 0xC0.
inline Bytes KissEncode(const Bytes& frame)
{
    Bytes out{kFend};
    for (std::uint8_t b : frame) {
        if (b == kFend) {
            out.push_back(kFesc);
            out.push_back(kTfend);
        } else if (b == kFesc) {
            out.push_back(kFesc);
            out.push_back(kTfesc);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(kFend);
    return out;
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

/// A beacon that says which it is: field 2 (the command counter) holds `number`,
/// field 5 (battery voltage) the raw byte number % 256.
inline Bytes NumberedBeacon(int number)
{
    Bytes frame = BeaconFrame();
    SetAt(frame, 28, static_cast<std::uint8_t>(number & 0xFF));
    SetAt(frame, 29, static_cast<std::uint8_t>(number >> 8));
    SetAt(frame, 45, static_cast<std::uint8_t>(number % 256));
    return frame;
}

}  // namespace qalix::test
