// SPDX-License-Identifier: MIT
// The CSV lines made from frame bytes against the lines made from the decoded
// values by the number pattern: byte for byte, for every text a field can show.
#include "commands/csv_line_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/csv_format.h"
#include "decoder/beacon_decoder.h"
#include "decoder/field_catalogue.h"
#include "decoder/field_reading.h"
#include "decoder/number_text.h"
#include "support/frame_builder.h"
#include "support/half_hundredths.h"

namespace qalix {
namespace {

using test::Bytes;

// Both decimal separators the writer can be made with.
constexpr char kSeparators[] = {'.', ','};
constexpr std::uint64_t kMarch1 = 1772359200302;  // 2026-03-01T10:00:00.302Z
// Field numbers count from 1, as Cell takes them; FieldValue takes the index, one less.
constexpr int kCounterField = 2;
constexpr int kUptimeField = 3;

// The line from the writer under test, made straight from the frame bytes; time and withTime are
// passed through unchanged.
std::string FastLine(CsvLineWriter& writer, const Bytes& frame, std::optional<std::uint64_t> time = {},
                     bool withTime = false)
{
    TextBuffer out;
    writer.AppendLine(out, frame, time, withTime);
    return std::string(out.View());
}

// The reference line: the frame fully decoded to a record, given the time, then written by
// AppendCsvLine.
std::string PatternLine(const Bytes& frame, char separator, std::optional<std::uint64_t> time = {},
                        bool withTime = false)
{
    BeaconRecord record = DecodeBeaconFields(frame);
    record.receptionTime = time;
    std::string line;
    AppendCsvLine(line, record, separator, withTime);
    return line;
}

// Cell `field` (1 to 33) of a line without a time cell.
std::string Cell(const std::string& line, int field)
{
    // Skips field - 1 semicolons; e.g. Cell("a;b;c", 2) sets at to 2 and returns "b". For the last
    // cell find gives npos and substr takes the rest of the line.
    std::size_t at = 0;
    for (int i = 1; i < field; ++i)
        at = line.find(';', at) + 1;
    return line.substr(at, line.find(';', at) - at);
}

// Low byte first: 0x01020304 puts 04, 03, 02, 01 at position to position + 3.
void SetU32(Bytes& frame, int position, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        test::SetAt(frame, position + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

TEST(CsvLineWriter, EveryByteOfEveryFieldAsThePatternWritesIt)
{
    for (char separator : kSeparators) {
        CsvLineWriter writer(separator);
        for (int byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(testing::Message() << "byte " << byte << " separator " << separator);
            Bytes frame = test::BeaconFrame(236);
            // Every byte of every field takes the same value, so all 256 values pass through each
            // field's conversion.
            for (const FieldSpec& field : FieldCatalogue) {
                for (int position = field.position; position <= LastPosition(field); ++position)
                    test::SetAt(frame, position, static_cast<std::uint8_t>(byte));
            }
            EXPECT_EQ(FastLine(writer, frame), PatternLine(frame, separator));
            EXPECT_EQ(FastLine(writer, frame, kMarch1, true), PatternLine(frame, separator, kMarch1, true));
        }
    }
}

TEST(CsvLineWriter, EveryCounterValue)
{
    for (char separator : kSeparators) {
        CsvLineWriter writer(separator);
        Bytes frame = test::BeaconFrame();
        // Every value, each twice in a row: the writer keeps the last cell.
        for (std::uint32_t count = 0; count <= 0xFFFF; ++count) {
            // Bytes 28 and 29 hold the counter, low byte first.
            test::SetAt(frame, 28, static_cast<std::uint8_t>(count));
            test::SetAt(frame, 29, static_cast<std::uint8_t>(count >> 8));
            // The expected cell comes from the decoded value, written with two decimals by the
            // pattern.
            const double value = *DecodeBeaconFields(frame).Value(kCounterField);
            for (int time = 0; time < 2; ++time)
                ASSERT_EQ(Cell(FastLine(writer, frame), kCounterField), PatternText(value, 2, separator)) << count;
        }
    }
}

TEST(CsvLineWriter, UptimeCountsDenselyAndAtEveryHalfHundredth)
{
    // 20 times as far as the whole numbers leave undecided.
    const std::vector<std::uint32_t> nearHalf = test::HalfHundredthCounts(2e-7).All();
    std::vector<std::uint32_t> counts = nearHalf;
    // Every count below 2^17 = 131072.
    for (std::uint32_t count = 0; count < (1u << 17); ++count)
        counts.push_back(count);
    // Counted in 64 bits so the loop can pass 0xFFFFFFFF and end; steps of 8191 spread over the
    // whole 32-bit range.
    for (std::uint64_t count = 0; count <= 0xFFFFFFFFull; count += 8191)
        counts.push_back(static_cast<std::uint32_t>(count));
    // The top 4096 counts, from 0xFFFFFFFF down to 0xFFFFF001.
    for (std::uint32_t count = 0xFFFFFFFFu; count > 0xFFFFFFFFu - 4096; --count)
        counts.push_back(count);

    std::size_t exactHalves = 0;
    std::size_t undecided = 0;
    for (std::uint32_t count : counts) {
        // With the factor scaled by 1e11 to a whole number, 1e9 units make one hundredth, so a
        // remainder of exactly 5e8 marks a value lying on a half hundredth.
        const std::uint64_t units = count * static_cast<std::uint64_t>(std::llround(kUptimeFactor * 1e11));
        exactHalves += units % 1'000'000'000 == 500'000'000;
        // UptimeHundredths gives no value where its arithmetic cannot settle the rounding.
        undecided += !UptimeHundredths(count);
    }
    // More than ten exact ties, so rounding on a tie is really exercised.
    EXPECT_GT(exactHalves, 10u);
    EXPECT_LT(undecided, nearHalf.size() / 10);  // the doubles decide only the nearest few

    for (char separator : kSeparators) {
        CsvLineWriter writer(separator);
        Bytes frame = test::BeaconFrame();
        TextBuffer line;
        for (std::uint32_t count : counts) {
            // The uptime counter sits in the four bytes from position 36.
            SetU32(frame, 36, count);
            line.Clear();
            writer.AppendLine(line, frame, std::nullopt, false);
            const double value = *FieldValue<kUptimeField - 1>(count);  // the decoder's conversion
            ASSERT_EQ(Cell(std::string(line.View()), kUptimeField), PatternText(value, 2, separator))
                << "count " << count << " separator " << separator;
        }
    }
}

TEST(CsvLineWriter, FieldsBeyondACutFrameAreEmptyCells)
{
    Bytes full = test::BeaconFrame(240);
    // i * 37 + 11 taken modulo 256, e.g. byte 17 gets 640 % 256 = 128, so neighbouring fields
    // differ.
    for (std::size_t i = 17; i < full.size(); ++i)
        full[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (char separator : kSeparators) {
        CsvLineWriter writer(separator);
        // Every cut from no bytes up to all 240, including cuts inside a field.
        for (std::size_t length = 0; length <= full.size(); ++length) {
            const Bytes frame(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(FastLine(writer, frame), PatternLine(frame, separator)) << length;
        }
    }
}

TEST(CsvLineWriter, ReceptionTimeCell)
{
    CsvLineWriter writer('.');
    const Bytes frame = test::BeaconFrame();
    const std::uint64_t year10000 = 253402300800000;  // its text is ReceptionTimeText's alone
    for (std::optional<std::uint64_t> time : {std::optional<std::uint64_t>{}, std::optional(kMarch1),
                                              std::optional(year10000 - 1), std::optional(year10000),
                                              std::optional(~std::uint64_t{0})}) {
        EXPECT_EQ(FastLine(writer, frame, time, true), PatternLine(frame, '.', time, true));
        // Without the time cell, any time must give the same line as no time.
        EXPECT_EQ(FastLine(writer, frame, time, false), PatternLine(frame, '.'));
    }
}

TEST(CsvText, DecodedRecordsGiveTheLinesOfTheirValues)
{
    RecordStore store;
    std::string expected = CsvHeaderLine();
    for (int k = 0; k < 50; ++k) {
        // Every fifth frame, k = 0, 5, 10 ..., is cut to 60 bytes, so the store also holds records
        // with fields missing.
        Bytes frame = test::BeaconFrame(k % 5 == 0 ? 60 : 236);
        for (std::size_t i = 26; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(i * (k + 3) + k);
        const BeaconRecord record = DecodeBeaconFields(frame);
        store.Append(record);
        AppendCsvLine(expected, record, ',');
    }
    // CsvText must give the header followed by each record's line in order.
    EXPECT_EQ(CsvText(store, ','), expected);
}

}  // namespace
}  // namespace qalix
