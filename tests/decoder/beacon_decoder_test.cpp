// SPDX-License-Identifier: MIT
#include "decoder/beacon_decoder.h"

#include <gtest/gtest.h>

#include "decoder/capture_decoder.h"
#include "decoder/field_catalogue.h"
#include "decoder/number_reader.h"
#include "decoder/temp_table.h"
#include "support/frame_builder.h"

namespace qalix {
namespace {

using test::Bytes;

// Positions are 1-based and inclusive, and `last` 0 means up to the end. The signed reading uses
// the width of the range, so 0x8000 becomes -32768; a range outside the bytes or reversed gives 0.
TEST(BytesToNumber, ReadsLittleEndianUnsignedAndSigned)
{
    struct Case {
        Bytes bytes;
        int first, last;
        double asUnsigned, asSigned;
    };
    const Case cases[] = {
        {{0x02, 0x01}, 1, 2, 258, 258},
        {{0xFF, 0xFF}, 1, 2, 65535, -1},
        {{0x00, 0x80}, 1, 2, 32768, -32768},
        {{0x01, 0x02, 0x00, 0x00}, 1, 4, 513, 513},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 1, 4, 4294967295.0, -1},
        {{0x01, 0x02, 0x03, 0x04}, 1, 0, 0x04030201, 0x04030201},  // last 0: up to the end
        {{0x90}, 1, 1, 0x90, 0x90},                                // one byte is never negative
        {{0x01, 0x02}, 2, 2, 2, 2},
        {{0x01, 0x02}, 0, 2, 0, 0},                                // outside the bytes: 0
        {{0x01, 0x02}, 1, 3, 0, 0},
        {{0x01, 0x02}, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " last " << c.last << " size " << c.bytes.size());
        EXPECT_EQ(BytesToNumber(c.bytes, c.first, c.last, true), c.asUnsigned);
        EXPECT_EQ(BytesToNumber(c.bytes, c.first, c.last, false), c.asSigned);
    }
}

TEST(NumberReader, ReadsWithinTheFrameOnly)
{
    Bytes frame(512, 0);
    frame[510] = 0x34;
    frame[511] = 0x12;
    // ReadU16 at 511 reads positions 511 and 512, which are vector indexes 510 and 511, giving
    // 0x1234; at 512 it would need a 513th byte, and 0 is not a position.
    EXPECT_EQ(ReadU16(frame, 511), 0x1234u);
    EXPECT_EQ(ReadU16(frame, 512), std::nullopt);
    EXPECT_EQ(ReadU16(frame, 0), std::nullopt);
    const Bytes big{0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ReadU32(big, 1), 2147483647u);
    EXPECT_EQ(ReadU32(big, 5), 2147483648u);  // the counter is unsigned: no failure at 2^31
    EXPECT_EQ(ReadU32(big, 9), 4294967295u);
    // Position 10 would need bytes 10 to 13, one more than the twelve there are.
    EXPECT_EQ(ReadU32(big, 10), std::nullopt);
}

TEST(TempTable, HoldsTheCalibration)
{
    // The table covers raw values 0 to 242; anything higher has no temperature.
    ASSERT_EQ(TempTable.size(), 243u);
    const std::pair<int, int> entries[] = {{0, -61}, {21, 0}, {242, 156}, {28, 7}, {29, 7},
                                           {87, 39}, {88, 39}, {89, 39}, {90, 39}, {220, 113}};
    for (auto [raw, degrees] : entries)
        EXPECT_EQ(LookupTemperature(static_cast<std::uint8_t>(raw)), degrees) << "raw " << raw;
    // Neighbouring entries may repeat, as 87 to 90 do, but never fall and never rise by more than
    // 10.
    for (int i = 1; i < 243; ++i) {
        const int step = TempTable[static_cast<std::size_t>(i)] - TempTable[static_cast<std::size_t>(i - 1)];
        EXPECT_TRUE(step >= 0 && step <= 10) << "step at " << i;
    }
    EXPECT_EQ(LookupTemperature(243), std::nullopt);
    EXPECT_EQ(LookupTemperature(255), std::nullopt);
}

TEST(FieldCatalogue, NumbersCaptionsAndUnits)
{
    for (int n = 1; n <= kFieldCount; ++n)
        EXPECT_EQ(Field(n).number, n);
    // Captions are compared exactly, trailing blanks included.
    EXPECT_STREQ(Field(7).caption, "Batt Discharge Current  ");
    EXPECT_STREQ(Field(32).caption, "GPIO: ZORBEL 3.3V  ");
    EXPECT_STREQ(Field(13).unit, "");
    EXPECT_STREQ(Field(6).unit, "dec C");
    EXPECT_STREQ(Field(28).unit, "deg C");
    EXPECT_STREQ(Field(33).unit, "A");
}

// One frame position set to one byte, and the value that field gets.
struct ConversionCase {
    int position;
    std::uint8_t byte;
    int field;
    std::optional<double> value;
};

TEST(DecodeBeaconFields, ConvertsEachKindOfField)
{
    // The doubles are compared exactly, so each expected value is written as the same
    // byte-times-scale product. Field 6 goes through the temperature table and gives nothing at
    // 243, while field 28 keeps the raw byte.
    const ConversionCase cases[] = {
        {27, 0x05, 1, 5},
        {45, 0xFF, 5, 255 * 0.03921568},
        {47, 0xFF, 7, 255 * 7.84313},
        {49, 0x80, 9, 128 * 0.01960784},
        {54, 0xFF, 14, 255 * 0.08488235},
        {61, 0x00, 21, 0},
        {46, 0, 6, -61},
        {46, 21, 6, 0},
        {46, 242, 6, 156},
        {46, 243, 6, std::nullopt},
        {66, 255, 26, std::nullopt},
        {84, 200, 28, 200},  // raw degrees, not the table
        {87, 30, 29, 30},
        {83, 1, 27, 1},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " byte " << int(c.byte));
        Bytes frame = test::BeaconFrame();
        test::SetAt(frame, c.position, c.byte);
        EXPECT_EQ(DecodeBeaconFields(frame).Value(c.field), c.value);
    }
}

TEST(DecodeBeaconFields, MultiByteCountersAndSwitchBits)
{
    Bytes frame = test::BeaconFrame();
    // Field 2 is little-endian over positions 28 and 29: 0x02 and 0x01 give 0x0102, which is 258.
    // Position 36 alone set to 2 makes the uptime counter 2.
    test::SetAt(frame, 28, 0x02);
    test::SetAt(frame, 29, 0x01);
    test::SetAt(frame, 36, 0x02);
    EXPECT_EQ(DecodeBeaconFields(frame).Value(2), 258);
    EXPECT_EQ(DecodeBeaconFields(frame).Value(3), 2 * 6.944444e-05);

    // With all four counter bytes at 0xFF the uptime is the largest unsigned 32-bit value, read
    // without wrapping negative.
    for (int position = 36; position <= 39; ++position)
        test::SetAt(frame, position, 0xFF);
    test::SetAt(frame, 28, 0xFF);
    test::SetAt(frame, 29, 0xFF);
    EXPECT_EQ(DecodeBeaconFields(frame).Value(2), 65535);
    EXPECT_EQ(DecodeBeaconFields(frame).Value(3), 4294967295.0 * 6.944444e-05);

    // Byte 225 feeds fields 30 to 33 from bits 0, 1, 4 and 7: 0x93 (1001 0011) sets all four, 0x12
    // sets bits 1 and 4, 0x6C sets none of them, and 0x80 sets only bit 7.
    const std::pair<std::uint8_t, std::array<double, 4>> switches[] = {
        {0x93, {1, 1, 1, 1}}, {0x12, {0, 1, 1, 0}}, {0x6C, {0, 0, 0, 0}}, {0x80, {0, 0, 0, 1}}};
    for (const auto& [byte, expected] : switches) {
        test::SetAt(frame, 225, byte);
        const BeaconRecord record = DecodeBeaconFields(frame);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(record.Value(30 + i), expected[static_cast<std::size_t>(i)]) << "byte " << int(byte);
    }
}

// A field whose bytes lie beyond the frame's end has no value; nothing of an
// earlier, longer frame may take its place.
TEST(DecodeBeaconFields, FieldsBeyondTheFrameHaveNoValue)
{
    // Both frames go through one decoder, so any state kept from the long frame, with its bytes
    // set to 0x11, would show up in the short frame's record.
    Bytes longFrame = test::BeaconFrame(225);
    std::fill(longFrame.begin() + 26, longFrame.end(), 0x11);
    const Bytes shortFrame = test::BeaconFrame(50);
    CaptureDecoder decoder;
    std::vector<BeaconRecord> records;
    Bytes capture = test::KissEncode(longFrame);
    test::Append(capture, test::KissEncode(shortFrame));
    DecodeCaptureBlock(decoder, capture, [&](const BeaconRecord& r) { records.push_back(r); });
    ASSERT_EQ(records.size(), 2u);
    const BeaconRecord& r = records[1];
    EXPECT_EQ(r.Value(1), 0);
    // Field 10 sits at position 50, the short frame's last byte, so it still has a value while
    // field 11 does not.
    EXPECT_EQ(r.Value(10), 0);    // position 50, the last byte
    EXPECT_EQ(r.Value(11), std::nullopt);  // position 51
    EXPECT_EQ(r.Value(33), std::nullopt);
    EXPECT_EQ(records[0].Value(11), 0x11 * 0.01960784);

    Bytes cutCounter = test::BeaconFrame(38);  // uptime needs positions 36 to 39
    EXPECT_EQ(DecodeBeaconFields(cutCounter).Value(3), std::nullopt);
    // Field 2 needs positions 28 and 29, one byte more than this frame has.
    EXPECT_EQ(DecodeBeaconFields(test::BeaconFrame(28)).Value(2), std::nullopt);
}

TEST(ClassifyFrame, SortsFramesByFate)
{
    // 27 bytes is the shortest frame classified as a beacon, since field 1 sits at position 27.
    EXPECT_EQ(ClassifyFrame(test::BeaconFrame(27)), FrameFate::Beacon);
    EXPECT_EQ(ClassifyFrame(test::BeaconFrame(26)), FrameFate::TooShort);
    EXPECT_EQ(ClassifyFrame(test::UiFrame("APRS", 0, "N0CALL", 20)), FrameFate::NotAddressed);
    EXPECT_EQ(ClassifyFrame(test::TimestampFrame(1)), FrameFate::Timestamp);
    EXPECT_EQ(ClassifyFrame(Bytes{0x00}), FrameFate::TooShort);
}

TEST(DecodeCaptureBlock, CountsEveryFrameOnce)
{
    Bytes capture{0x12, 0x34};  // noise before the first delimiter
    // The value 0xC0DB holds both special KISS bytes, so the encoder has to escape them and the
    // decoder must undo that.
    test::Append(capture, test::KissEncode(test::TimestampFrame(0xC0DB)));
    test::Append(capture, test::KissEncode(test::BeaconFrame()));
    test::Append(capture, test::KissEncode(test::UiFrame("APRS", 0, "N0CALL", 40)));
    test::Append(capture, test::KissEncode(test::BeaconFrame(20)));
    test::Append(capture, test::KissEncode({0x00, 0xDB}));  // escaped byte in a runt frame
    // 0xDB goes in just before the last escape sequence, so the escape byte is followed by another
    // escape byte, which counts as a framing fault.
    capture.insert(capture.end() - 2, 0xDB);                // ... made a bad escape
    // A delimiter with no closing one: its bytes must bring no further beacon.
    test::Append(capture, {0xC0, 0x01, 0x02});              // unterminated
    CaptureDecoder decoder;
    int records = 0;
    DecodeCaptureBlock(decoder, capture, [&](const BeaconRecord&) { ++records; });
    EXPECT_EQ(records, 1);
    const CaptureStats& s = decoder.stats;
    EXPECT_EQ(s.frames, 5u);
    EXPECT_EQ(s.beacons, 1u);
    EXPECT_EQ(s.timestamps, 1u);
    EXPECT_EQ(s.notAddressed, 1u);
    EXPECT_EQ(s.tooShort, 2u);
    EXPECT_EQ(s.framingFaults, 1u);
}

}  // namespace
}  // namespace qalix
