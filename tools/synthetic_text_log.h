// SPDX-License-Identifier: MIT
// Text frame logs made up from the pass model: a database export of frames
// received by several stations, for benchmarks and trying the reader by hand.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "decoder/reception_time.h"
#include "synthetic_capture.h"

namespace qalix::test {

/// One line of an export: when and by whom a frame was received.
struct ExportedFrame {
    std::uint64_t receivedMs;
    Bytes frame;  ///< KISS command byte first, as the decoder takes it
    std::size_t station;
};

inline constexpr std::array<const char*, 5> kExportStations = {"N0CALL-ST", "DL0XYZ", "VK2ABC", "JA1QRS", "PY2DEF"};

/// The lines of an export with `frames` lines, newest first: beacons every
/// 6 s, each heard by one to three stations a few seconds apart, and now and
/// then another station's frame. Deterministic.
inline std::vector<ExportedFrame> SatnogsFrames(std::uint64_t frames)
{
    Prng prng{0x5A7};
    PassModel model{13};
    std::vector<ExportedFrame> lines;
    lines.reserve(frames);
    const std::uint64_t start = SamplePassStartMs();
    for (std::uint64_t beacon = 0; lines.size() < frames; ++beacon) {
        const double seconds = static_cast<double>(beacon) * kBeaconInterval;
        const Bytes frame = model.Beacon(seconds);
        const auto sent = start + static_cast<std::uint64_t>(seconds * 1000);
        const int heardBy = prng.Uniform(1, 3);
        for (int s = 0; s < heardBy && lines.size() < frames; ++s)
            lines.push_back({sent + static_cast<std::uint64_t>(prng.Uniform(0, 4000)), frame,
                             (beacon + static_cast<std::uint64_t>(s)) % kExportStations.size()});
        if (prng.Unit() < 0.1 && lines.size() < frames) {
            Bytes other = OtherStationFrame(prng);
            if (other.size() > 1)  // a line needs at least one byte after the command byte
                lines.push_back({sent + 3000, std::move(other), beacon % kExportStations.size()});
        }
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

/// The lines as an export writes them: `time|HEX|observation|station`.
inline std::string SatnogsText(const std::vector<ExportedFrame>& lines)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const ExportedFrame& line : lines) {
        std::string time = ReceptionTimeText(line.receivedMs).substr(0, 19);  // "YYYY-MM-DDTHH:MM:SS"
        time[10] = ' ';
        text += time + '|';
        for (std::size_t i = 1; i < line.frame.size(); ++i) {  // the AX.25 frame, without the KISS command byte
            text += kHex[line.frame[i] >> 4];
            text += kHex[line.frame[i] & 0x0F];
        }
        text += '|' + std::to_string(9000000 + line.station * 1000 + line.receivedMs / 3'600'000 % 1000) + '|' +
                kExportStations[line.station] + '\n';
    }
    return text;
}

/// The same lines as a ground station's KISS capture: a timestamp frame before each frame.
inline Bytes SatnogsKiss(const std::vector<ExportedFrame>& lines)
{
    Bytes capture;
    for (const ExportedFrame& line : lines)
        AppendReceived(capture, line.receivedMs, line.frame);
    return capture;
}

/// A whole export of `frames` lines.
inline std::string SatnogsExport(std::uint64_t frames) { return SatnogsText(SatnogsFrames(frames)); }

}  // namespace qalix::test
