// SPDX-License-Identifier: MIT
// Capture logs made up from a model of a pass: the bundled sample, and large
// mixed logs for benchmarks and memory checks. Deterministic: a fixed seed
// gives the same bytes on every machine and every run.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>

#include "decoder/field_catalogue.h"
#include "decoder/temp_table.h"
#include "support/frame_builder.h"

namespace qalix::test {

/// SplitMix64: small, fast and the same everywhere, unlike std::*_distribution.
struct Prng {
    std::uint64_t state;

    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A whole number from `lo` to `hi`, both included.
    int Uniform(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    /// A number in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }
};

/// Start of the sample pass: 2026-03-01T10:00:00Z, in milliseconds since 1970.
inline std::uint64_t SamplePassStartMs()
{
    using namespace std::chrono;
    const auto start = sys_days{year{2026} / March / 1} + hours{10};
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(start.time_since_epoch()).count());
}

/// Seconds between two beacons; also one count of the uptime counter.
inline constexpr double kBeaconInterval = 6.0;
/// Decoded length of a beacon: every field (the last at position 225) plus spare telemetry.
inline constexpr std::size_t kBeaconLength = 236;

/// The nearest raw byte that the temperature table maps to `degrees`.
inline std::uint8_t TemperatureByte(double degrees)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < TempTable.size(); ++i) {
        if (std::abs(TempTable[i] - degrees) < std::abs(TempTable[best] - degrees))
            best = i;
    }
    return static_cast<std::uint8_t>(best);
}

/// The raw byte of a scaled field holding `value` (rounded, kept within 0 to 255).
inline std::uint8_t ScaledByte(double value, double factor)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value / factor), 0L, 255L));
}

/// The satellite during a pass: eclipse exit, a slow spin that turns each
/// panel to the sun and away, the battery charging, and one fault episode in
/// which the 5 V bus draws too much, the EPS warns, the satellite drops to
/// SAFE with the 5 V switch off, and the ground commands it back to NORMAL.
class PassModel {
public:
    static constexpr double kPassSeconds = 900.0;

    /// With `escapeHeavy`, the telemetry that this program does not decode is
    /// all 0xC0 and 0xDB bytes, so that most of each beacon is KISS escapes.
    explicit PassModel(std::uint64_t seed, bool escapeHeavy = false) : prng_{seed}, escapeHeavy_(escapeHeavy) {}

    /// The beacon frame sent `seconds` after the start of the pass. Calls must
    /// come in increasing time; times past the pass length start another orbit.
    Bytes Beacon(double seconds)
    {
        const double dt = lastSeconds_ ? seconds - *lastSeconds_ : 0.0;
        lastSeconds_ = seconds;
        const double t = std::fmod(seconds, kPassSeconds);

        // Sun: out of eclipse 150 s into the pass, fully lit after 60 s more.
        const double sun = std::clamp((t - 150.0) / 60.0, 0.0, 1.0);
        const double spin = 2 * std::numbers::pi * t / 360.0 + 0.7;
        // Each panel: direct sun by its angle, plus a little light reflected by the Earth.
        auto lit = [sun](double cosine) { return sun * (0.94 * std::max(0.0, cosine) + 0.03); };
        const std::array<double, 4> light = {lit(std::cos(spin)), lit(-std::cos(spin)), lit(std::sin(spin)),
                                             lit(-std::sin(spin))};

        // The fault episode, as a fraction of the pass.
        const double f = t / kPassSeconds;
        const bool overCurrent = f >= 0.58 && f < 0.63;
        const bool safeMode = f >= 0.60 && f < 0.68;
        if (safeMode && !wasSafe_)
            commands_ += 1;  // the ground asks for a status dump
        if (!safeMode && wasSafe_)
            commands_ += 3;  // ...clears the fault, switches 5 V on, back to NORMAL
        wasSafe_ = safeMode;
        if (prng_.Unit() < 0.02)
            commands_ += 1;  // routine commands now and then

        double solar = 0;  // mA into the battery regulator
        std::array<double, 4> panelCurrent{};
        for (std::size_t i = 0; i < 4; ++i) {
            panelCurrent[i] = 430.0 * light[i] + (light[i] > 0 ? prng_.Unit() * 6 : 0);
            solar += panelCurrent[i];
            // Panels warm in the sun and cool in the shade, slowly.
            const double equilibrium = -22.0 + 75.0 * light[i] + 10.0 * sun;
            panelTemp_[i] += (equilibrium - panelTemp_[i]) * std::min(1.0, dt / 150.0);
        }
        const double bus5Current = safeMode ? 18.0 : overCurrent ? 395.0 : 138.0 + 8 * std::sin(t / 37.0);
        const double bus3Current = 205.0 + 25 * std::sin(t / 23.0) + prng_.Unit() * 8;
        const double load = 0.75 * bus5Current + 0.5 * bus3Current + (heater_ ? 90.0 : 0.0);
        const double net = 0.85 * solar - load;
        batteryVolts_ = std::clamp(batteryVolts_ + net * 3.5e-6 * dt, 7.40, 8.15);
        batteryTemp_ += ((sun > 0 ? 17.5 : 12.0) - batteryTemp_) * std::min(1.0, dt / 400.0);
        heater_ = batteryTemp_ < 14.0;

        Bytes frame = BeaconFrame(kBeaconLength);
        for (std::size_t i = 17; i < frame.size(); ++i)
            frame[i] = escapeHeavy_ ? (prng_.Next() & 1 ? kFend : kFesc) : prng_.Byte();  // telemetry not decoded
        SetAt(frame, 18, 0x01);       // housekeeping beacon
        SetAt(frame, 27, safeMode ? 0 : 1);
        SetAt(frame, 28, static_cast<std::uint8_t>(commands_));
        SetAt(frame, 29, static_cast<std::uint8_t>(commands_ >> 8));
        const auto uptime = static_cast<std::uint32_t>(kBootCounts + seconds / kBeaconInterval);
        for (int i = 0; i < 4; ++i)
            SetAt(frame, 36 + i, static_cast<std::uint8_t>(uptime >> (8 * i)));
        SetAt(frame, 44, overCurrent ? 1 : 0);
        SetAt(frame, 45, ScaledByte(batteryVolts_, kBatteryVoltageFactor));
        SetAt(frame, 46, TemperatureByte(batteryTemp_));
        SetAt(frame, 47, ScaledByte(std::max(0.0, -net), kCurrentFactor));
        SetAt(frame, 48, ScaledByte(std::max(0.0, net), kCurrentFactor));
        SetAt(frame, 49, ScaledByte(safeMode ? 0.0 : overCurrent ? 4.86 : 4.98, kBusVoltageFactor));
        SetAt(frame, 50, ScaledByte(bus5Current, kCurrentFactor));
        SetAt(frame, 51, ScaledByte(3.30 + (prng_.Unit() - 0.5) * 0.03, kBusVoltageFactor));
        SetAt(frame, 52, ScaledByte(bus3Current, kCurrentFactor));
        SetAt(frame, 53, 0);
        for (int i = 0; i < 4; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            // Cell voltage rises steeply with the first light, then flattens.
            const double volts = 0.3 + 18.2 * (1 - std::exp(-8 * light[k]));
            SetAt(frame, 54 + 2 * i, ScaledByte(volts, kPanelVoltageFactor));
            SetAt(frame, 55 + 2 * i, ScaledByte(panelCurrent[k], kCurrentFactor));
            SetAt(frame, 63 + i, TemperatureByte(panelTemp_[k]));
        }
        SetAt(frame, 62, 0);
        SetAt(frame, 83, 0);
        SetAt(frame, 84, static_cast<std::uint8_t>(std::lround(24.0 + 7.0 * f)));  // the transmitter warms up
        SetAt(frame, 87, static_cast<std::uint8_t>(std::lround(21.0 + 1.5 * f)));
        SetAt(frame, 225, static_cast<std::uint8_t>((heater_ ? 0x01 : 0) | 0x02 | 0x10 | (safeMode ? 0 : 0x80)));
        return frame;
    }

private:
    static constexpr std::uint32_t kBootCounts = 46083;  // booted about 3.2 days before the pass

    Prng prng_;
    bool escapeHeavy_;
    std::optional<double> lastSeconds_;
    std::uint16_t commands_ = 1187;
    bool wasSafe_ = false;
    bool heater_ = true;
    double batteryVolts_ = 7.62;
    double batteryTemp_ = 13.2;
    std::array<double, 4> panelTemp_ = {-18.0, -19.0, -17.0, -20.0};
};

/// A frame of another station heard on the same frequency: UI frames of
/// varying length with text and binary payloads (so escapes occur), and now
/// and then a fragment too short to hold an address.
inline Bytes OtherStationFrame(Prng& prng)
{
    struct Call {
        std::string_view call;
        int ssid;
    };
    static constexpr std::array<Call, 4> kDestinations = {{{"APRS", 0}, {"CQ", 0}, {"BEACON", 0}, {"ID", 0}}};
    static constexpr std::array<Call, 5> kSources = {
        {{"N0CALL", 0}, {"N0CALL", 9}, {"NOCALL", 3}, {"MYCALL", 0}, {"GROUND", 1}}};
    if (prng.Unit() < 0.03) {
        Bytes fragment(static_cast<std::size_t>(prng.Uniform(1, 7)));
        for (auto& b : fragment)
            b = prng.Byte();
        fragment[0] = 0x00;
        return fragment;
    }
    const Call& dest = kDestinations[prng.Next() % kDestinations.size()];
    const Call& src = kSources[prng.Next() % kSources.size()];
    Bytes frame = UiFrame(dest.call, dest.ssid, src.call, 17);
    frame[14] = static_cast<std::uint8_t>(0x61 | ((src.ssid & 0x0F) << 1));
    const int payload = prng.Uniform(0, 160);
    const bool binary = prng.Unit() < 0.5;
    static constexpr std::string_view kText = ">Test QSL via sat, 73 de station, listening on 145.825 MHz ";
    for (int i = 0; i < payload; ++i)
        frame.push_back(binary ? prng.Byte() : static_cast<std::uint8_t>(kText[static_cast<std::size_t>(i) % kText.size()]));
    return frame;
}

/// Appends `frame` to `capture` as a ground station saves it: its reception
/// time as a timestamp frame, then the frame itself, both KISS encoded.
inline void AppendReceived(Bytes& capture, std::uint64_t receivedMs, const Bytes& frame)
{
    Append(capture, KissEncode(TimestampFrame(receivedMs)));
    Append(capture, KissEncode(frame));
}

/// The bundled sample: about 150 beacons of a 15-minute pass with other
/// stations' frames in between, every frame after its timestamp.
inline Bytes SamplePass()
{
    Prng prng{20260301};
    PassModel model{7};
    const std::uint64_t start = SamplePassStartMs();
    constexpr int kSlots = 152;
    constexpr std::array<int, 2> kMissed = {57, 118};  // beacons lost to fading
    Bytes capture;
    for (int slot = 0; slot < kSlots; ++slot) {
        const double seconds = slot * kBeaconInterval;
        const Bytes beacon = model.Beacon(seconds);
        if (std::find(kMissed.begin(), kMissed.end(), slot) == kMissed.end()) {
            const auto ms = static_cast<std::uint64_t>(seconds * 1000) + static_cast<std::uint64_t>(prng.Uniform(150, 450));
            AppendReceived(capture, start + ms, beacon);
        }
        // Other stations in the rest of the slot, in the order they were heard.
        std::uint64_t heard = static_cast<std::uint64_t>(seconds * 1000) + 500;
        for (int n = prng.Uniform(0, 2); n > 0; --n) {
            heard += static_cast<std::uint64_t>(prng.Uniform(100, 2600));
            AppendReceived(capture, start + heard, OtherStationFrame(prng));
        }
    }
    return capture;
}

/// A large capture of mixed frames, produced piece by piece so that it can be
/// streamed to a file or collected in memory. Without a beacon count, beacons
/// come as in the sample pass (one every 6 s, up to two other frames between);
/// with one, exactly that many beacons are spread evenly through the bytes.
/// `escapeHeavy` as in PassModel.
class SyntheticCapture {
public:
    SyntheticCapture(std::uint64_t size, std::optional<std::uint64_t> beacons, bool escapeHeavy = false)
        : size_(size), beacons_(beacons), nextMs_(SamplePassStartMs()), model_(11, escapeHeavy)
    {
    }

    /// Appends the next frames to `out`; false once the capture is complete.
    bool Next(Bytes& out)
    {
        const bool beaconsDue = beacons_ && beaconsWritten_ < *beacons_;
        if (written_ >= size_ && !beaconsDue)
            return false;
        const std::size_t before = out.size();
        bool beacon;
        if (beacons_)
            beacon = beaconsDue && (written_ >= size_ || written_ >= beaconsWritten_ * size_ / *beacons_);
        else
            beacon = othersDue_-- == 0;
        if (beacon) {
            nextMs_ += static_cast<std::uint64_t>(prng_.Uniform(150, 450));
            AppendReceived(out, nextMs_, model_.Beacon(static_cast<double>(beaconsWritten_) * kBeaconInterval));
            ++beaconsWritten_;
            othersDue_ = prng_.Uniform(0, 2);
        } else {
            nextMs_ += static_cast<std::uint64_t>(prng_.Uniform(200, 2500));
            AppendReceived(out, nextMs_, OtherStationFrame(prng_));
        }
        written_ += out.size() - before;
        return true;
    }

    std::uint64_t BeaconsWritten() const { return beaconsWritten_; }

private:
    std::uint64_t size_;
    std::optional<std::uint64_t> beacons_;
    std::uint64_t written_ = 0;
    std::uint64_t beaconsWritten_ = 0;
    int othersDue_ = 0;
    std::uint64_t nextMs_;
    Prng prng_{0x51A1};
    PassModel model_;
};

/// The whole synthetic capture in memory, for benchmarks.
inline Bytes SyntheticCaptureBytes(std::uint64_t size, std::optional<std::uint64_t> beacons = std::nullopt,
                                   bool escapeHeavy = false)
{
    Bytes capture;
    capture.reserve(size + 4096);
    SyntheticCapture synth(size, beacons, escapeHeavy);
    while (synth.Next(capture)) {
    }
    return capture;
}

}  // namespace qalix::test
