// SPDX-License-Identifier: MIT
#include "commands/frame_listing.h"

#include <gtest/gtest.h>

#include "decoder/reception_time.h"
#include "support/frame_builder.h"

namespace qalix {
namespace {

using test::Bytes;

// One row of the parameterised listing test. The decoded length is given apart from the bytes, so
// a frame can claim more than it holds.
struct ListingCase {
    const char* name;
    Bytes frame;
    std::size_t length;  // decoded length, beyond the kept bytes too
    bool badEscape;
    std::optional<std::uint64_t> time;
    std::string line;
};
// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class FrameLine : public testing::TestWithParam<ListingCase> {};

// The expected line holds the offset, length, first byte in hex, destination, source, time, fate
// and faults, separated by tabs and ending in a newline. It is appended after the text already in
// the string.
TEST_P(FrameLine, ListsOffsetLengthCommandAddressesTimeFateAndFaults)
{
    const ListingCase& c = GetParam();
    // The field order is bytes, decoded length, offset and bad-escape flag; the offset
    // 1234567890123 is what opens each expected line.
    const KissFrame frame{c.frame, c.length, 1234567890123, c.badEscape};
    std::string out = "before\n";
    AppendFrameLine(out, frame, "the fate", c.time);
    EXPECT_EQ(out, "before\n" + c.line);
}

// Builds a UI frame with the given calls and sets its first byte to 0x10, which the listing shows
// as 0x10 in the third column.
Bytes WithCalls(std::string_view destination, int ssid, std::string_view source)
{
    Bytes frame = test::UiFrame(destination, ssid, source, 20);
    frame[0] = 0x10;
    return frame;
}

// A time past the four-digit years; the expected text is taken from ReceptionTimeText so the
// listing only has to agree with it.
const std::uint64_t kYear10000 = 253402300800000;

// A non-zero SSID is shown as "-12" after the call, and an SSID of 0 adds nothing. Both faults are
// joined by ", ", and 513 is enough for "longer than 512 bytes". Timestamp frames and frames too
// short for an address leave both address columns empty.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameLine,
    testing::Values(
        ListingCase{"plain", WithCalls("APRS", 0, "N0CALL"), 20, false, 1772359200302,
                    "1234567890123\t20\t0x10\tAPRS\tN0CALL\t2026-03-01T10:00:00.302Z\tthe fate\t\n"},
        ListingCase{"bytes_that_are_no_call_sign_characters", WithCalls("A\\ B\x7F\t", 12, "\x01\xFF"), 20, false, {},
                    "1234567890123\t20\t0x10\tA\\x5C\\x20B\\x7F\\x09-12\t\\x01\\x7F\t\tthe fate\t\n"},
        ListingCase{"both_faults", WithCalls("CQ", 0, "N0CALL"), 600, true, {},
                    "1234567890123\t600\t0x10\tCQ\tN0CALL\t\tthe fate\tbad escape, longer than 512 bytes\n"},
        ListingCase{"longer_only", WithCalls("CQ", 0, "N0CALL"), 513, false, {},
                    "1234567890123\t513\t0x10\tCQ\tN0CALL\t\tthe fate\tlonger than 512 bytes\n"},
        ListingCase{"timestamp_has_no_addresses", test::TimestampFrame(0xC0), 9, false, 0,
                    "1234567890123\t9\t0x09\t\t\t1970-01-01T00:00:00.000Z\tthe fate\t\n"},
        ListingCase{"shorter_than_an_address", Bytes{0xAB, 0x01}, 2, false, {},
                    "1234567890123\t2\t0xAB\t\t\t\tthe fate\t\n"},
        ListingCase{"time_past_the_year_9999", WithCalls("CQ", 0, "N0CALL"), 20, false, kYear10000,
                    "1234567890123\t20\t0x10\tCQ\tN0CALL\t" + ReceptionTimeText(kYear10000) + "\tthe fate\t\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exporter keeps only the first bytes of each frame and writes its line
// with the capture column, through one writer for all of a run's lines.
TEST_P(FrameLine, IsTheSameFromTheListedBytes)
{
    const ListingCase& c = GetParam();
    Bytes longer = c.frame;
    // Each frame is also tried with 40 extra 0x5A bytes and a length to match, so bytes past those
    // the listing uses must not change the line.
    longer.resize(longer.size() + 40, 0x5A);
    // One writer serves every frame and fate in turn, so nothing it keeps from one call may leak
    // into the next line.
    FrameLineWriter writer;
    for (const Bytes& bytes : {c.frame, longer}) {
        const KissFrame frame{bytes, bytes.size(), 77, c.badEscape};
        for (FrameFate fate : {FrameFate::Beacon, FrameFate::Timestamp, FrameFate::NotAddressed, FrameFate::Duplicate,
                               FrameFate::TooShort, FrameFate::UnreadableLine}) {
            // FrameReport takes the frame, fate, time, line number 3 and record number 12.
            const FrameReport report{frame, fate, c.time, 3, 12};
            std::string whole = "a/capture.kss\t";
            AppendFrameLine(whole, frame, FateText(report), c.time);
            TextBuffer kept;
            kept.Append("before\n");
            writer.Append(kept, "a/capture.kss\t", ListedFrame(report));
            // The writer keeps the "before\n" already in the buffer and adds the capture column
            // followed by exactly what AppendFrameLine gives.
            EXPECT_EQ(kept.View(), "before\n" + whole);
        }
    }
}

// The writer keeps the address columns of frames it has seen: frames whose
// addresses differ in any one byte, the SSIDs' included, keep their own.
TEST(FrameLineWriter, KeepsEachFramesOwnAddresses)
{
    // 4 destinations times 4 sources times 4 SSIDs gives 64 frames.
    std::vector<Bytes> frames;
    for (const char* destination : {"APRS", "CQ", "QALIX7", "ID"})
        for (const char* source : {"N0CALL", "MYCALL", "N0CALM", "A"})
            for (int ssid : {0, 1, 9, 15})
                frames.push_back(test::UiFrame(destination, ssid, source, 20));
    // Every third frame has its source SSID byte flipped with 0x1E, so frames that differ in that
    // byte alone sit among ones with otherwise equal addresses.
    for (std::size_t i = 0; i < frames.size(); i += 3)
        frames[i][14] ^= 0x1E;  // the source's SSID
    FrameLineWriter writer;
    // The second round meets every address again after the writer has already seen it, so anything
    // it kept must still match each frame's own bytes.
    for (int round = 0; round < 2; ++round) {
        for (const Bytes& bytes : frames) {
            const FrameReport report{KissFrame{bytes, bytes.size(), 5, false}, FrameFate::NotAddressed, {}, 0, 0};
            std::string whole;
            AppendFrameLine(whole, report.frame, FateText(report), {});
            TextBuffer kept;
            writer.Append(kept, "", ListedFrame(report));
            ASSERT_EQ(kept.View(), whole);
        }
    }
}

// Beacon names the record number, up to the largest uint64. Timestamp adds the time read from the
// frame, or nothing when the two-byte frame gives none. Duplicate names the earlier record, and
// UnreadableLine names the line number.
TEST(FateText, NamesWhatBecameOfTheFrame)
{
    const Bytes timestamp = test::TimestampFrame(1772359200302);
    const KissFrame timestampFrame{timestamp, timestamp.size(), 0, false};
    const Bytes oddTimestamp{0x09, 0x01};
    const KissFrame oddFrame{oddTimestamp, oddTimestamp.size(), 0, false};
    const Bytes lateTimestamp = test::TimestampFrame(kYear10000);
    const KissFrame lateFrame{lateTimestamp, lateTimestamp.size(), 0, false};
    // The lambda takes the record before the line, while FrameReport takes the line before the
    // record.
    auto fate = [](FrameFate f, const KissFrame& frame, std::uint64_t record, std::uint64_t line = 0) {
        return FateText(FrameReport{frame, f, std::nullopt, line, record});
    };
    EXPECT_EQ(fate(FrameFate::Beacon, timestampFrame, 18446744073709551615ull), "record 18446744073709551615");
    EXPECT_EQ(fate(FrameFate::Timestamp, timestampFrame, 1), "timestamp 2026-03-01T10:00:00.302Z");
    EXPECT_EQ(fate(FrameFate::Timestamp, oddFrame, 1), "timestamp");
    EXPECT_EQ(fate(FrameFate::Timestamp, lateFrame, 1), "timestamp " + ReceptionTimeText(kYear10000));
    EXPECT_EQ(fate(FrameFate::NotAddressed, oddFrame, 1), "not addressed to QALIX7");
    EXPECT_EQ(fate(FrameFate::TooShort, oddFrame, 1), "too short");
    EXPECT_EQ(fate(FrameFate::Duplicate, oddFrame, 4), "duplicate of record 4");
    EXPECT_EQ(fate(FrameFate::UnreadableLine, KissFrame{}, 0, 17), "unreadable line 17");
    std::string appended = "x";
    // AppendFateText adds to the text already there instead of replacing it; here 7 is the record
    // number.
    AppendFateText(appended, FrameFate::Beacon, oddFrame, 7, 0);
    EXPECT_EQ(appended, "xrecord 7");
}

}  // namespace
}  // namespace qalix
