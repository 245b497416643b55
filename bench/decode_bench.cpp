// SPDX-License-Identifier: MIT
// Reading speed of the capture decoder beside the fastest possible scan for
// frame delimiters over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "decoder/capture_decoder.h"
#include "synthetic_capture.h"
#include "synthetic_text_log.h"

namespace qalix {
namespace {

constexpr std::size_t kCaptureSize = 64 << 20;
constexpr std::size_t kBlockSize = 256 << 10;  // as the exporter reads files

// Beacons, timestamp frames, other stations and escapes, made once per run.
const test::Bytes& Capture()
{
    static const test::Bytes capture = test::SyntheticCaptureBytes(kCaptureSize);
    return capture;
}

void BM_DecodeCapture(benchmark::State& state)
{
    const test::Bytes& capture = Capture();
    std::uint64_t beacons = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        CaptureDecoder decoder;
        double batteryVolts = 0;
        for (std::size_t at = 0; at < capture.size(); at += kBlockSize) {
            const std::size_t n = std::min(kBlockSize, capture.size() - at);
            DecodeCaptureBlock(decoder, std::span(capture).subspan(at, n),
                               [&](const BeaconRecord& record) { batteryVolts += record.Value(5).value_or(0); });
        }
        benchmark::DoNotOptimize(batteryVolts);
        beacons = decoder.stats.beacons;
        frames = decoder.stats.frames;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
    state.counters["beacons"] = static_cast<double>(beacons);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeCapture)->Unit(benchmark::kMillisecond);

// A database export of 50 000 frame lines, newest first, most beacons heard by
// more than one station: lines split, hex decoded, sorted and de-duplicated.
// Beside it the same frames as a KISS capture, for the time per frame of each reader.
const std::vector<test::ExportedFrame>& ExportedFrames()
{
    static const std::vector<test::ExportedFrame> frames = test::SatnogsFrames(50'000);
    return frames;
}

template <class Capture>
void DecodeSameFrames(benchmark::State& state, const Capture& capture)
{
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(capture.data()), capture.size());
    std::uint64_t lines = 0;
    for (auto _ : state) {
        RecordSequence sequence;
        CaptureDecoder decoder(&sequence);
        double batteryVolts = 0;
        auto onBeacon = [&](const BeaconRecord& record) { batteryVolts += record.Value(5).value_or(0); };
        for (std::size_t at = 0; at < bytes.size(); at += kBlockSize)
            DecodeCaptureBlock(decoder, bytes.subspan(at, std::min(kBlockSize, bytes.size() - at)), onBeacon);
        FinishCapture(decoder, onBeacon);
        benchmark::DoNotOptimize(batteryVolts);
        lines = decoder.stats.frames - decoder.stats.timestamps;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeTextLog(benchmark::State& state)
{
    static const std::string log = test::SatnogsText(ExportedFrames());
    DecodeSameFrames(state, log);
}
BENCHMARK(BM_DecodeTextLog)->Unit(benchmark::kMillisecond);

void BM_DecodeTextLogAsKiss(benchmark::State& state)
{
    static const test::Bytes capture = test::SatnogsKiss(ExportedFrames());
    DecodeSameFrames(state, capture);
}
BENCHMARK(BM_DecodeTextLogAsKiss)->Unit(benchmark::kMillisecond);

// The floor: one memchr pass that only counts the 0xC0 bytes.
void BM_MemchrBaseline(benchmark::State& state)
{
    const test::Bytes& capture = Capture();
    std::uint64_t fends = 0;
    for (auto _ : state) {
        fends = 0;
        const std::uint8_t* p = capture.data();
        const std::uint8_t* const end = p + capture.size();
        while (const void* hit = std::memchr(p, kFend, static_cast<std::size_t>(end - p))) {
            ++fends;
            p = static_cast<const std::uint8_t*>(hit) + 1;
        }
        benchmark::DoNotOptimize(fends);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
    state.counters["fends"] = static_cast<double>(fends);
}
BENCHMARK(BM_MemchrBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qalix
