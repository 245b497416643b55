// SPDX-License-Identifier: MIT
// The exporter's work without the files: a capture decoded and written as CSV
// lines (or the frame listing) into memory, beside the reader alone.
#include <benchmark/benchmark.h>

#include "commands/csv_format.h"
#include "commands/csv_line_writer.h"
#include "commands/frame_listing.h"
#include "decoder/capture_decoder.h"
#include "synthetic_capture.h"

namespace qalix {
namespace {

constexpr std::size_t kCaptureSize = 64 << 20;
constexpr std::size_t kBlockSize = 256 << 10;   // as the exporter reads files
constexpr std::size_t kFlushSize = 256 << 10;  // as the exporter writes them

// The three kinds of capture of the exporter's benchmark, made once per run.
const test::Bytes& Capture(int kind)
{
    static const test::Bytes dense = test::SyntheticCaptureBytes(kCaptureSize, kCaptureSize / 251);
    static const test::Bytes escapes = test::SyntheticCaptureBytes(kCaptureSize, kCaptureSize / 433, true);
    static const test::Bytes sparse = test::SyntheticCaptureBytes(kCaptureSize, 1000);
    return kind == 0 ? dense : kind == 1 ? escapes : sparse;
}

const char* KindName(int kind) { return kind == 0 ? "beacon-dense" : kind == 1 ? "escape-heavy" : "sparse"; }

template <class OnBlock>
void ForEachBlock(const test::Bytes& capture, OnBlock&& onBlock)
{
    for (std::size_t at = 0; at < capture.size(); at += kBlockSize)
        onBlock(std::span(capture).subspan(at, std::min(kBlockSize, capture.size() - at)));
}

void Finish(benchmark::State& state, const test::Bytes& capture, std::uint64_t outputBytes)
{
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
    state.counters["output_MB"] = static_cast<double>(outputBytes) / 1e6;
}

// Counts the text made so far and starts again, as the exporter writes it out.
void CountWhenFull(TextBuffer& out, std::uint64_t& written)
{
    if (out.Size() >= kFlushSize) {
        written += out.Size();
        out.Clear();
    }
}

// The reader and the sorting of frames alone: the floor for the exporter.
void BM_ScanCapture(benchmark::State& state)
{
    const test::Bytes& capture = Capture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CaptureDecoder decoder;
        std::uint64_t sum = 0;
        ForEachBlock(capture, [&](auto block) {
            ScanCaptureBlock(decoder, block, [&](const ReceivedBeacon& beacon) { sum += beacon.bytes.size(); });
        });
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, capture, 0);
}
BENCHMARK(BM_ScanCapture)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// CSV lines made from the frame bytes, as the exporter does; `withTime` for --time.
void BM_CsvLines(benchmark::State& state)
{
    const test::Bytes& capture = Capture(static_cast<int>(state.range(0)));
    const bool withTime = state.range(1) != 0;
    CsvLineWriter writer('.');
    std::uint64_t written = 0;
    for (auto _ : state) {
        CaptureDecoder decoder;
        TextBuffer out;
        written = 0;
        ForEachBlock(capture, [&](auto block) {
            ScanCaptureBlock(decoder, block, [&](const ReceivedBeacon& beacon) {
                writer.AppendLine(out, beacon.bytes, beacon.receptionTime, withTime);
            });
            CountWhenFull(out, written);
        });
        written += out.Size();
        benchmark::DoNotOptimize(out.View().data());
    }
    Finish(state, capture, written);
}
BENCHMARK(BM_CsvLines)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same lines through the decoded values and the number pattern: the path
// the exporter took before, and still the one for records made up from values.
void BM_CsvLinesFromValues(benchmark::State& state)
{
    const test::Bytes& capture = Capture(static_cast<int>(state.range(0)));
    std::uint64_t written = 0;
    for (auto _ : state) {
        CaptureDecoder decoder;
        std::string out;
        written = 0;
        ForEachBlock(capture, [&](auto block) {
            DecodeCaptureBlock(decoder, block, [&](const BeaconRecord& record) { AppendCsvLine(out, record, '.'); });
            if (out.size() >= kFlushSize) {
                written += out.size();
                out.clear();
            }
        });
        written += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, capture, written);
}
BENCHMARK(BM_CsvLinesFromValues)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// The frame listing (--frames).
void BM_FrameListing(benchmark::State& state)
{
    const test::Bytes& capture = Capture(static_cast<int>(state.range(0)));
    std::uint64_t written = 0;
    for (auto _ : state) {
        CaptureDecoder decoder;
        TextBuffer out;
        FrameLineWriter lines;
        std::uint64_t records = 0;
        written = 0;
        ForEachBlock(capture, [&](auto block) {
            ScanCaptureBlock(
                decoder, block, [&](const ReceivedBeacon&) { ++records; },
                [&](const FrameReport& report) { lines.Append(out, "capture.kss\t", ListedFrame(report)); });
            CountWhenFull(out, written);
        });
        written += out.Size();
        benchmark::DoNotOptimize(out.View().data());
    }
    Finish(state, capture, written);
}
BENCHMARK(BM_FrameListing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qalix
