// SPDX-License-Identifier: MIT
// Any byte string is a possible capture. Checks what must hold for all of them,
// not only that nothing crashes: the records do not depend on how the bytes were
// cut into blocks, every value lies in its field's range, the CSV line of a
// record reads back as the same numbers, and the counts add up.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "commands/csv_format.h"
#include "decoder/capture_decoder.h"
#include "decoder/field_catalogue.h"

namespace {

using namespace qalix;

struct Decoded {
    std::vector<BeaconRecord> records;
    CaptureStats stats;
};

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_decode: %s\n", what);
    std::abort();
}

// SplitMix64, seeded from the input: each input gets its own cuts, and a
// crash reproduces from the input alone.
std::uint64_t NextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// `nextBlockSize()` gives the length of each block in turn.
template <class NextBlockSize>
Decoded Decode(std::span<const std::uint8_t> capture, NextBlockSize&& nextBlockSize)
{
    CaptureDecoder decoder;
    Decoded out;
    for (std::size_t at = 0; at < capture.size();) {
        const std::size_t n = std::min<std::size_t>(nextBlockSize(), capture.size() - at);
        DecodeCaptureBlock(decoder, capture.subspan(at, n), [&](const BeaconRecord& r) { out.records.push_back(r); });
        at += n;
    }
    FinishCapture(decoder, [&](const BeaconRecord& r) { out.records.push_back(r); });
    out.stats = decoder.stats;
    return out;
}

bool SameStats(const CaptureStats& a, const CaptureStats& b)
{
    return a.frames == b.frames && a.beacons == b.beacons && a.timestamps == b.timestamps &&
           a.notAddressed == b.notAddressed && a.tooShort == b.tooShort && a.framingFaults == b.framingFaults &&
           a.textLog == b.textLog && a.unreadableLines == b.unreadableLines && a.duplicates == b.duplicates;
}

// "-ddd.dd": an optional minus, at least one digit, the separator, two digits.
bool IsPatternText(const std::string& cell, char decimalPoint)
{
    std::size_t i = cell.size() > 0 && cell[0] == '-' ? 1 : 0;
    const std::size_t point = cell.find(decimalPoint);
    if (point == std::string::npos || point == i || cell.size() - point - 1 != 2)
        return false;
    for (; i < cell.size(); ++i) {
        if (i != point && (cell[i] < '0' || cell[i] > '9'))
            return false;
    }
    return true;
}

void CheckCsvLine(const BeaconRecord& record, char decimalPoint)
{
    std::string line;
    AppendCsvLine(line, record, decimalPoint);
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
        Fail("CSV line does not end in CRLF");
    std::size_t at = 0;
    for (int field = 1; field <= kFieldCount; ++field) {
        const std::size_t semicolon = line.find(';', at);
        if (semicolon == std::string::npos)
            Fail("CSV line has fewer than 33 cells");
        std::string cell = line.substr(at, semicolon - at);
        at = semicolon + 1;
        const auto& value = record.Value(field);
        if (!value) {
            if (!cell.empty())
                Fail("a field without value has a non-empty CSV cell");
            continue;
        }
        if (!IsPatternText(cell, decimalPoint))
            Fail("CSV cell is not in the pattern 0.00");
        cell[cell.find(decimalPoint)] = '.';
        const double parsed = std::strtod(cell.c_str(), nullptr);
        // Half a unit of the second decimal, plus the 15-significant-digit step.
        if (std::abs(parsed - *value) > 0.005 * (1 + 1e-9) + std::abs(*value) * 1e-14)
            Fail("CSV cell does not read back as the value to 2 decimals");
    }
    if (at != line.size() - 2)
        Fail("CSV line has more than 33 cells");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> capture(data, size);
    const Decoded whole = Decode(capture, [size] { return size; });

    const CaptureStats& s = whole.stats;
    if (s.beacons + s.timestamps + s.notAddressed + s.tooShort + s.duplicates != s.frames)
        Fail("frame counts do not add up");
    if (s.beacons != whole.records.size())
        Fail("beacon count differs from the records handed out");
    if (s.framingFaults > s.frames)
        Fail("more framing faults than frames");

    std::uint64_t seed = 0xCBF29CE484222325ull;
    for (std::uint8_t b : capture)
        seed = (seed ^ b) * 0x100000001B3ull;
    const Decoded cut = Decode(capture, [&seed] {
        const std::uint64_t r = NextRandom(seed);
        return (r & 3) == 0 ? 1 + (r >> 8) % 4 : 1 + (r >> 8) % 700;  // often tiny, sometimes a frame or two
    });
    if (cut.records != whole.records || !SameStats(cut.stats, whole.stats))
        Fail("records depend on how the capture is cut into blocks");
    if (size <= 4096) {
        const Decoded bytewise = Decode(capture, [] { return 1; });
        if (bytewise.records != whole.records || !SameStats(bytewise.stats, whole.stats))
            Fail("records differ when the capture is fed byte by byte");
    }

    for (const BeaconRecord& record : whole.records) {
        for (const FieldSpec& field : FieldCatalogue) {
            const auto& value = record.Value(field.number);
            const ValueRange range = FieldRange(field);
            if (value && !(*value >= range.min && *value <= range.max))
                Fail("a value lies outside its field's range");
        }
        CheckCsvLine(record, '.');
        CheckCsvLine(record, ',');
    }
    return 0;
}
