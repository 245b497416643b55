// SPDX-License-Identifier: MIT
#include "decoder/text_frame_log.h"

#include <gtest/gtest.h>

#include "decoder/capture_decoder.h"
#include "support/frame_builder.h"

namespace qalix {
namespace {

using test::Bytes;

constexpr std::uint64_t kMay1 = 1714557600000;  // 2024-05-01T10:00:00.000Z

// Copies the characters unchanged into a byte vector for the decoder.
Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The AX.25 frame of a beacon (no KISS command byte) as hex digits.
std::string Hex(const Bytes& frameWithCommand, bool spaced = false)
{
    std::string hex;
    // Starts at index 1 to leave out the KISS command byte. Spaced output is lowercase with a
    // blank after each byte; plain output is uppercase.
    for (std::size_t i = 1; i < frameWithCommand.size(); ++i) {
        // Two digits, a blank and the terminating NUL.
        char digits[4];
        std::snprintf(digits, sizeof digits, spaced ? "%02x " : "%02X", frameWithCommand[i]);
        hex += digits;
    }
    return hex;
}

Bytes Beacon(int counter)
{
    Bytes frame = test::BeaconFrame();
    // Byte 28 carries the counter that Counters reads back as record value 2.
    test::SetAt(frame, 28, static_cast<std::uint8_t>(counter));
    return frame;
}

// Accepted are a space or T between date and time, an optional Z, and one to nine fraction digits
// cut to milliseconds. Rejected are out-of-range dates and times, a dot with no digits, ten
// fraction digits, missing seconds, other separators and times before 1970.
TEST(ParseUtcTime, ReadsTheAcceptedSpellings)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> time;
    };
    const Case cases[] = {
        {"2024-05-01 10:00:00", kMay1},
        {"2024-05-01T10:00:00", kMay1},
        {"2024-05-01T10:00:00Z", kMay1},
        {"2024-05-01 10:00:00.1", kMay1 + 100},
        {"2024-05-01 10:00:00.123", kMay1 + 123},
        {"2024-05-01 10:00:00.999999999Z", kMay1 + 999},  // dropped, not rounded into the next second
        {"2024-02-29 00:00:00", 1709164800000},             // a leap day
        {"1970-01-01 00:00:00", 0},
        {"2023-02-29 00:00:00", std::nullopt},
        {"2024-13-01 10:00:00", std::nullopt},
        {"2024-05-01 24:00:00", std::nullopt},
        {"2024-05-01 10:60:00", std::nullopt},
        {"2024-05-01 10:00:00.", std::nullopt},
        {"2024-05-01 10:00:00.1234567890", std::nullopt},
        {"2024-05-01 10:00", std::nullopt},
        {"2024-05-01_10:00:00", std::nullopt},
        {"1969-12-31 23:59:59", std::nullopt},
        {"A0829892B06E60", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseUtcTime(c.text), c.time);
    }
}

// Fields are split at | with blanks trimmed, and the time is optional. The hex frame follows the
// time or stands alone, and a len: field may sit in between. The station comes after a further
// number field.
TEST(ParseFrameLine, ReadsEveryLayout)
{
    const Bytes beacon = Beacon(7);
    const std::string hex = Hex(beacon);
    struct Case {
        std::string name;
        std::string line;
        std::optional<std::uint64_t> time;
        std::string station;
    };
    const Case cases[] = {
        {"older export", "2024-05-01 10:00:00|" + hex, kMay1, ""},
        {"newer export", "2024-05-01 10:00:00|" + hex + "|9123456|N0CALL-ST", kMay1, "N0CALL-ST"},
        {"CRLF", "2024-05-01 10:00:00|" + hex + "|9123456|N0CALL-ST\r", kMay1, "N0CALL-ST"},
        {"length field and spaced hex", "2024-05-01 10:00:00.123 | len: 224 | " + Hex(beacon, true), kMay1 + 123, ""},
        {"bare hex", hex, std::nullopt, ""},
        {"blanks around fields", "  2024-05-01T10:00:00Z\t|  " + hex + "  ", kMay1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLine line;
        ASSERT_EQ(ParseFrameLine(c.line, line), LineKind::Frame);
        EXPECT_EQ(line.bytes, beacon);  // as a KISS data frame: command byte 0x00 first
        // The length counts the added command byte, just as bytes holds it.
        EXPECT_EQ(line.length, beacon.size());
        EXPECT_EQ(line.time, c.time);
        EXPECT_EQ(line.station, c.station);
    }
}

// Empty, blank and # lines are skipped. A line whose frame cannot be read, or that has a time but
// no frame, is unreadable, and without a time the first field must be the frame.
TEST(ParseFrameLine, TellsSkippedAndUnreadableLines)
{
    struct Case {
        const char* line;
        LineKind kind;
    };
    const Case cases[] = {
        {"", LineKind::Skipped},
        {"   \r", LineKind::Skipped},
        {"  # comment | A0A0", LineKind::Skipped},
        {"A0829", LineKind::Unreadable},                          // odd number of digits
        {"A0 82 9G", LineKind::Unreadable},                       // not hex
        {"A0A0A0A0A0A0A0A0A0A0G0A0A0A0A0A0A0A0A0A0", LineKind::Unreadable},  // not hex, deep in a long field
        {"2024-05-01 10:00:00|", LineKind::Unreadable},           // a time, no frame
        {"2024-05-01 10:00:00|len: 2", LineKind::Unreadable},
        {"2024-13-01 10:00:00|A082", LineKind::Unreadable},       // a date that is no date
        {"garbage|A082", LineKind::Unreadable},                   // without a time the frame comes first
        {"\xC0\x00\xA2\x82", LineKind::Unreadable},               // a KISS capture
        {"Satellite Mode  ;Cmds Since Boot ;", LineKind::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FrameLine line;
        EXPECT_EQ(ParseFrameLine(c.line, line), c.kind);
    }
}

TEST(ParseFrameLine, KeepsTheFirst512BytesOfALongFrame)
{
    FrameLine line;
    // 1200 hex digits are 600 bytes. With the added command byte the length is 601, while only
    // kFrameCapacity bytes are kept.
    ASSERT_EQ(ParseFrameLine(std::string(2 * 600, 'A'), line), LineKind::Frame);
    EXPECT_EQ(line.bytes.size(), kFrameCapacity);
    EXPECT_EQ(line.length, 601u);
}

// Blank and # lines are passed over, and the first other line decides. Until that line ends the
// answer is Undecided, unless atEnd is set. Non-frame text, only comments, an empty head, or a
// frame line starting after 4096 bytes give Kiss. A frame line starting within 4096 bytes gives
// TextLog even while it is unended past that point.
TEST(SniffCaptureFormat, DecidesFromTheFirstLineThatCounts)
{
    const std::string hex = Hex(Beacon(1));
    struct Case {
        std::string name;
        std::string head;
        bool atEnd;
        CaptureFormat format;
    };
    const Case cases[] = {
        {"KISS at its first byte", "\xC0\x00\xA2", false, CaptureFormat::Kiss},
        {"frame line", "2024-05-01 10:00:00|" + hex + "\n", false, CaptureFormat::TextLog},
        {"after comments and blank lines", "# export\n\r\n  \n" + hex + "\r\n", false, CaptureFormat::TextLog},
        {"line not ended yet", "2024-05-01 10:00:00|A0", false, CaptureFormat::Undecided},
        {"last line without an end", hex, true, CaptureFormat::TextLog},
        {"text that is no frame line", "hello world\n", false, CaptureFormat::Kiss},
        {"only comments", "# nothing here\n", true, CaptureFormat::Kiss},
        {"empty", "", true, CaptureFormat::Kiss},
        {"frame line after 4096 bytes of comments", std::string(4100, '#') + "\n" + hex + "\n", false,
         CaptureFormat::Kiss},
        {"frame line running past 4096 bytes", "2024-05-01 10:00:00|" + std::string(5000, 'A'), false,
         CaptureFormat::TextLog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SniffCaptureFormat(AsBytes(c.head), c.atEnd), c.format);
    }
}

// Holds what one command produced: every record, the stats of the last capture and a
// line:fate:record entry for each reported frame.
struct Taken {
    std::vector<BeaconRecord> records;
    CaptureStats stats;
    std::vector<std::string> fates;
};

// Decodes each capture in blocks of `blockSize` as one command.
Taken DecodeCommand(const std::vector<std::string>& captures, std::size_t blockSize, bool keepDuplicates = false)
{
    Taken taken;
    // One sequence spans every capture of the command, so a repeat in a later capture is matched
    // against records from an earlier one.
    RecordSequence sequence;
    sequence.keepDuplicates = keepDuplicates;
    auto onBeacon = [&](const BeaconRecord& r) { taken.records.push_back(r); };
    auto onFrame = [&](const FrameReport& report) {
        taken.fates.push_back(std::to_string(report.line) + ":" + std::to_string(static_cast<int>(report.fate)) +
                              ":" + std::to_string(report.record));
    };
    for (const std::string& capture : captures) {
        // Each capture gets its own decoder, and all of them are bound to the shared sequence.
        CaptureDecoder decoder(&sequence);
        const Bytes bytes = AsBytes(capture);
        for (std::size_t at = 0; at < bytes.size(); at += blockSize)
            DecodeCaptureBlock(decoder, std::span(bytes).subspan(at, std::min(blockSize, bytes.size() - at)),
                               onBeacon, onFrame);
        // Ends the capture after its last block, so the decoder can report whatever it still
        // holds.
        FinishCapture(decoder, onBeacon, onFrame);
        // Overwritten for each capture, so only the last capture's stats remain.
        taken.stats = decoder.stats;
    }
    return taken;
}

std::vector<int> Counters(const std::vector<BeaconRecord>& records)
{
    std::vector<int> counters;
    // Reads value 2 of each record as an int, or -1 where the record has none.
    for (const BeaconRecord& r : records)
        counters.push_back(static_cast<int>(r.Value(2).value_or(-1)));
    return counters;
}

// The shape of a database export: newest first, one transmission heard by two
// stations 3 s apart, the next beacon 25 s later, an unreadable line.
std::string Export(const std::string& lineEnd)
{
    auto line = [&](const char* time, int counter, const char* station) {
        // Each line holds a time, the hex frame, a number field and the station.
        return std::string("2024-05-01 ") + time + "|" + Hex(Beacon(counter)) + "|9123456|" + station + lineEnd;
    };
    return line("10:01:25", 3, "N0CALL-ST") + line("10:01:03", 2, "DL0XYZ") + "not a frame" + lineEnd +
           line("10:01:00", 2, "N0CALL-ST") + line("10:00:35", 1, "N0CALL-ST");
}

TEST(TextFrameLog, TakesOldestFirstOnceAndTheSameForEveryBlockSize)
{
    for (const char* lineEnd : {"\n", "\r\n"}) {
        const std::string log = Export(lineEnd);
        for (std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, log.size()}) {
            SCOPED_TRACE(blockSize);
            const Taken taken = DecodeCommand({log}, blockSize);
            EXPECT_EQ(Counters(taken.records), (std::vector<int>{1, 2, 3}));
            ASSERT_EQ(taken.records.size(), 3u);
            // kMay1 + 60000 is 10:01:00, the earlier of the two hearings of counter 2.
            EXPECT_EQ(taken.records[1].receptionTime, kMay1 + 60'000);
            EXPECT_EQ(taken.records[1].station, "N0CALL-ST");  // the station heard first keeps it
            EXPECT_TRUE(taken.stats.textLog);
            // Four frame lines are counted; the unreadable line is counted apart.
            EXPECT_EQ(taken.stats.frames, 4u);
            EXPECT_EQ(taken.stats.beacons, 3u);
            EXPECT_EQ(taken.stats.duplicates, 1u);
            EXPECT_EQ(taken.stats.unreadableLines, 1u);
            // line:fate:record; the duplicate names the record it repeats
            EXPECT_EQ(taken.fates, (std::vector<std::string>{"3:5:0", "5:0:1", "4:0:2", "2:4:2", "1:0:3"}));
        }
    }
}

TEST(TextFrameLog, DuplicatesAcrossLogsOfOneCommandOnlyWithinAMinute)
{
    auto log = [](const char* time, int counter) {
        return std::string("2024-05-01 ") + time + "|" + Hex(Beacon(counter)) + "\n";
    };
    // The same counter comes at 0, 60 and 61 s. The third is 1 s after the second but 61 s after
    // the first kept record, and two records remain, so the window runs from the kept record.
    const std::vector<std::string> captures = {log("10:00:00", 1), log("10:01:00", 1), log("10:01:01", 1)};
    // 60 s after the first is still the same transmission; 61 s after it is not.
    EXPECT_EQ(DecodeCommand(captures, 4096).records.size(), 2u);
    // keepDuplicates makes the sequence take every beacon.
    EXPECT_EQ(DecodeCommand(captures, 4096, true).records.size(), 3u);
    // Frames without a time are never taken for one another.
    EXPECT_EQ(DecodeCommand({Hex(Beacon(1)) + "\n" + Hex(Beacon(1))}, 4096).records.size(), 2u);
}

TEST(TextFrameLog, KeepsFileOrderUnlessEveryFrameHasATime)
{
    // The second line has no time, so file order stands: counter 2, then 1.
    const std::string mixed = "2024-05-01 10:00:05|" + Hex(Beacon(2)) + "\n" + Hex(Beacon(1)) + "\n";
    EXPECT_EQ(Counters(DecodeCommand({mixed}, 4096).records), (std::vector<int>{2, 1}));
    const std::string equalTimes =
        "2024-05-01 10:00:05|" + Hex(Beacon(2)) + "\n2024-05-01 10:00:05|" + Hex(Beacon(1)) + "\n";
    // Both lines have the same time, and file order is still kept.
    EXPECT_EQ(Counters(DecodeCommand({equalTimes}, 4096).records), (std::vector<int>{2, 1}));
}

TEST(TextFrameLog, OverlongLinesAreUnreadableAndTheRestIsRead)
{
    // 70 KiB of hex is beyond kMaxTextLineBytes. With 1000-byte blocks, the line spans many calls
    // before its end is seen.
    const std::string longLine = "2024-05-01 10:00:00|" + std::string(70 * 1024, 'A') + "\n";
    const Taken taken = DecodeCommand({Hex(Beacon(1)) + "\n" + longLine + Hex(Beacon(2)) + "\n"}, 1000);
    EXPECT_EQ(Counters(taken.records), (std::vector<int>{1, 2}));
    EXPECT_EQ(taken.stats.unreadableLines, 1u);

    // A line of exactly the limit, CRLF ended, is still a line.
    const std::string atLimit = std::string(kMaxTextLineBytes, 'A') + "\r\n";
    EXPECT_EQ(DecodeCommand({Hex(Beacon(1)) + "\n" + atLimit}, 4096).stats.unreadableLines, 0u);
    // One more character makes the line unreadable, so the carriage return does not count toward
    // the limit.
    EXPECT_EQ(DecodeCommand({Hex(Beacon(1)) + "\n" + "A" + atLimit}, 4096).stats.unreadableLines, 1u);
}

TEST(TextFrameLog, KissCapturesAreNeverDeduplicated)
{
    Bytes kiss;
    // The same timestamp and beacon frames go in twice. Both beacons become records, though a text
    // log would treat the second as a duplicate.
    for (int i = 0; i < 2; ++i) {
        test::Append(kiss, test::KissEncode(test::TimestampFrame(kMay1)));
        test::Append(kiss, test::KissEncode(Beacon(1)));
    }
    // Blocks of 5 bytes cut through the KISS frames.
    const Taken taken = DecodeCommand({std::string(kiss.begin(), kiss.end())}, 5);
    EXPECT_EQ(taken.records.size(), 2u);
    EXPECT_FALSE(taken.stats.textLog);
}

}  // namespace
}  // namespace qalix
