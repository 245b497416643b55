// SPDX-License-Identifier: MIT
// Any bytes as a beacon frame: the CSV line that CsvLineWriter makes from the
// bytes is, byte for byte, the line that AppendCsvLine makes from the decoded
// values, for both decimal separators, with and without the reception time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "commands/csv_format.h"
#include "commands/csv_line_writer.h"
#include "decoder/beacon_decoder.h"
#include "support/half_hundredths.h"

namespace {

using namespace qalix;

// Input: an options byte, 8 bytes of reception time, then the frame.
enum Option : std::uint8_t {
    kCommaSeparator = 1,
    kWithTime = 2,
    kNoTime = 4,
    kUptimeNearAHalf = 8,  // the uptime count taken near a half hundredth, where rounding is closest
};

struct Writers {
    CsvLineWriter point{'.'};
    CsvLineWriter comma{','};
    test::HalfHundredthCounts nearHalf{1e-7};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Writers writers;  // the cell texts are made once per run, the last day's date kept
    if (size < 9)
        return 0;
    const std::uint8_t options = data[0];
    std::uint64_t time = 0;
    for (std::size_t i = 1; i < 9; ++i)
        time = time << 8 | data[i];
    std::basic_string<std::uint8_t> frame(data + 9, size - 9);
    if (options & kUptimeNearAHalf && frame.size() >= 39) {
        std::uint64_t n = 0;
        for (std::size_t i = 35; i < 39; ++i)
            n = n << 8 | frame[i];
        const std::uint32_t count = writers.nearHalf.Pick(n);
        for (std::size_t i = 0; i < 4; ++i)
            frame[35 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    }

    const char separator = options & kCommaSeparator ? ',' : '.';
    const bool withTime = options & kWithTime;
    const std::optional<std::uint64_t> receptionTime =
        options & kNoTime ? std::nullopt : std::optional<std::uint64_t>(time);

    TextBuffer fast;
    (separator == ',' ? writers.comma : writers.point)
        .AppendLine(fast, std::span(frame.data(), frame.size()), receptionTime, withTime);
    BeaconRecord record = DecodeBeaconFields(std::span(frame.data(), frame.size()));
    record.receptionTime = receptionTime;
    std::string expected;
    AppendCsvLine(expected, record, separator, withTime);
    if (fast.View() != expected) {
        std::fprintf(stderr, "fuzz_csv_line: lines differ\n  from the bytes:  %s\n  from the values: %s\n",
                     std::string(fast.View()).c_str(), expected.c_str());
        std::abort();
    }
    return 0;
}
