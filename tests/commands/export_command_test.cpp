// SPDX-License-Identifier: MIT
#include "commands/export_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "commands/csv_format.h"
#include "decoder/capture_decoder.h"
#include "support/export_run.h"
#include "support/temp_dir.h"

namespace qalix {
namespace {

using test::Bytes;
using testing::HasSubstr;
using testing::StartsWith;

// A capture of `count` beacons whose battery voltage byte is `firstByte`, +1, ...
Bytes Capture(int count, std::uint8_t firstByte)
{
    // Each beacon comes after a timestamp frame of 1000 + i and before a UI frame to APRS, so n
    // beacons make 3n frames, n of them not addressed to QALIX7.
    Bytes capture;
    for (int i = 0; i < count; ++i) {
        Bytes beacon = test::BeaconFrame();
        test::SetAt(beacon, 45, static_cast<std::uint8_t>(firstByte + i));
        test::Append(capture, test::KissEncode(test::TimestampFrame(1000 + i)));
        test::Append(capture, test::KissEncode(beacon));
        test::Append(capture, test::KissEncode(test::UiFrame("APRS", 0, "N0CALL", 30)));
    }
    return capture;
}

using test::Export;
using test::ExportRun;

// The battery voltage column (field 5) of each record line.
std::vector<std::string> VoltageColumn(const std::string& csv)
{
    // Takes the fifth ';'-separated cell of each line after the header.
    std::vector<std::string> cells;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::istringstream cellsOfLine(line);
        std::string cell;
        for (int field = 1; field <= 5; ++field)
            std::getline(cellsOfLine, cell, ';');
        cells.push_back(cell);
    }
    return cells;
}

class ExportCommand : public testing::Test {
protected:
    test::TempDir dir;
    std::string first = dir.File("first.kss");
    std::string second = dir.File("second pass ä.kss");  // blanks and non-ASCII in the path

    void SetUp() override
    {
        test::WriteBytes(first, Capture(2, 100));
        test::WriteBytes(second, Capture(3, 200));
    }
};

TEST_F(ExportCommand, WritesAllCapturesInOrderToStandardOutput)
{
    const ExportRun run = Export({first, second});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, StartsWith(CsvHeaderLine()));
    // The voltage bytes run 100, 101 then 200 to 202; e.g. 100 * 0.03921568 = 3.92 and 201 *
    // 0.03921568 = 7.88, to two decimals.
    EXPECT_THAT(VoltageColumn(run.out), testing::ElementsAre("3.92", "3.96", "7.84", "7.88", "7.92"));
    // 2 beacons make 6 frames, with 2 timestamps and 2 UI frames left out; 3 beacons make 9.
    EXPECT_EQ(run.err, first + ": 6 frames, 2 beacons taken, left out: 2 timestamps, 2 not addressed to QALIX7, "
                                "0 too short; 0 with framing faults\n" +
                           second + ": 9 frames, 3 beacons taken, left out: 3 timestamps, 3 not addressed to QALIX7, "
                                    "0 too short; 0 with framing faults\n");
}

TEST_F(ExportCommand, UsesTheGivenDecimalSeparator)
{
    const ExportRun run = Export({first}, ',');
    EXPECT_THAT(VoltageColumn(run.out), testing::ElementsAre("3,92", "3,96"));
}

TEST_F(ExportCommand, UnreadableCaptureIsReportedAndTheOthersStillRead)
{
    const std::string missing = dir.File("missing.kss");
    const std::string csv = dir.File("out.csv");
    // The missing file and the folder sit between the good captures, so the second capture must
    // still follow both failures.
    const ExportRun run = Export({"-o", csv, first, missing, dir.Path().string(), second});
    // Exit status 1 for any unread capture, though the rest are written.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Cannot read " + missing + ": No such file or directory\n"));
    EXPECT_THAT(run.err, HasSubstr("Cannot read " + dir.Path().string() + ": Is a directory\n"));
    EXPECT_THAT(run.err, HasSubstr(second + ": 9 frames"));
    // With -o, nothing goes to standard output.
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(VoltageColumn(test::ReadText(csv)), testing::ElementsAre("3.92", "3.96", "7.84", "7.88", "7.92"));
}

TEST_F(ExportCommand, OutputThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    const std::string csv = dir.File("kept.csv");
    test::WriteBytes(csv, {'o', 'l', 'd'});
    // Read and search only: no new file can be made in the folder.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool folderIsWritable = ::access(dir.Path().c_str(), W_OK) == 0;  // root writes anywhere
    const ExportRun run = Export({"-o", csv, first});
    // The rights come back before any check, so the temporary folder can still be removed.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    if (!folderIsWritable) {
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("Cannot open " + csv + " for writing: "));
        EXPECT_EQ(test::ReadText(csv), "old");
    }
    // Folders that do not exist fail for every user, root too.
    const std::string nowhere = dir.File("no/such/out.csv");
    const ExportRun missingFolder = Export({"-o", nowhere, first});
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_THAT(missingFolder.err, HasSubstr("Cannot open " + nowhere + " for writing: "));
}

TEST_F(ExportCommand, WritesTheReportOfRecordNBesideTheLastCapture)
{
    // The first capture holds records 1 and 2, so record 4 is the second beacon of the second
    // capture, voltage byte 201.
    const ExportRun run = Export({"--report", "4", first, second});
    EXPECT_EQ(run.status, 0);
    // The report takes the last capture's name with .tlm in place of .kss.
    const std::string reportPath = dir.File("second pass ä.tlm");
    EXPECT_THAT(run.err, HasSubstr(reportPath + " written\n"));
    const std::string report = test::ReadText(reportPath);
    EXPECT_THAT(report, HasSubstr("\r\nBatt Voltage                    7.88      V          |  Batt Temp  "));

    // The two captures hold 5 records, so 6 is refused.
    const ExportRun beyond = Export({"--report", "6", first, second});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_THAT(beyond.err, HasSubstr("there is no record 6 (the captures hold 5)"));
}

TEST_F(ExportCommand, NeverWritesOverACapture)
{
    // Named .tlm, the capture is the very path its report would get.
    const std::string capture = dir.File("pass.tlm");
    test::WriteBytes(capture, Capture(1, 10));
    const ExportRun run = Export({"--report", "1", capture});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Cannot write " + capture + ": it is the capture itself"));
    EXPECT_EQ(test::ReadText(capture).size(), Capture(1, 10).size());

    // An -o naming one of the captures is refused, and the capture keeps its size.
    const ExportRun overCapture = Export({"-o", first, first});
    EXPECT_EQ(overCapture.status, 1);
    EXPECT_EQ(overCapture.err, "Cannot write " + first + ": it is one of the captures\n");
    EXPECT_EQ(test::ReadText(first).size(), Capture(2, 100).size());
}

TEST_F(ExportCommand, TimeColumnOnlyWhenAsked)
{
    const ExportRun plain = Export({first});
    const ExportRun timed = Export({"--time", first});
    EXPECT_EQ(timed.status, 0);
    // With --time the header starts with the time cell.
    EXPECT_EQ(timed.out.substr(0, 32), "Received (UTC);Satellite Mode  ;");
    // Capture() writes timestamp 1000 + i before beacon i.
    EXPECT_THAT(timed.out, HasSubstr("\r\n1970-01-01T00:00:01.000Z;0.00;"));
    EXPECT_THAT(timed.out, HasSubstr("\r\n1970-01-01T00:00:01.001Z;0.00;"));
    // The time column comes first with --time and is absent without it.
    EXPECT_EQ(timed.out.find("Received"), 0u);
    EXPECT_EQ(plain.out.find("Received"), std::string::npos);

    // A beacon with no timestamp before it gets an empty time cell.
    Bytes untimed = test::KissEncode(test::BeaconFrame());
    test::WriteBytes(first, untimed);
    EXPECT_THAT(Export({"--time", first}).out, HasSubstr("\r\n;0.00;"));
}

// Each beacon keeps only its own bytes for its line: the cells of fields
// beyond a short beacon's end stay empty, also between whole beacons.
TEST_F(ExportCommand, ShortBeaconLeavesTheFieldsPastItsEndEmpty)
{
    const Bytes whole = test::BeaconFrame(240);
    const Bytes shortBeacon = test::BeaconFrame(60);
    Bytes capture;
    for (const Bytes* beacon : {&whole, &shortBeacon, &whole})
        test::Append(capture, test::KissEncode(*beacon));
    test::WriteBytes(first, capture);
    std::string expected = CsvHeaderLine();
    for (const Bytes* beacon : {&whole, &shortBeacon, &whole})
        AppendCsvLine(expected, DecodeBeacon({*beacon, std::nullopt, {}}), '.');
    EXPECT_EQ(Export({first}).out, expected);
    EXPECT_THAT(expected, HasSubstr(";;;"));  // the short beacon's empty cells
}

TEST_F(ExportCommand, ListsEveryFrameWithItsFate)
{
    Bytes capture{0x55};  // noise before the first delimiter: no frame
    test::Append(capture, test::KissEncode(test::TimestampFrame(1772359200302)));
    test::Append(capture, test::KissEncode(test::BeaconFrame()));
    Bytes other = test::KissEncode(test::UiFrame("APRS", 0, "N0CALL", 30));
    // 0xDB is the KISS escape; 0x41 after it is no valid escaped byte, so the frame carries a bad
    // escape fault.
    other.insert(other.begin() + 20, {0xDB, 0x41});  // a bad escape
    test::Append(capture, other);
    // SSID 3 gives destination QALIX7-3, not QALIX7, and its 600 bytes exceed the 512-byte limit.
    Bytes longFrame = test::UiFrame("QALIX7", 3, "N0CALL", 600);
    test::Append(capture, test::KissEncode(longFrame));
    // 20 bytes are too short for a beacon.
    test::Append(capture, test::KissEncode(test::BeaconFrame(20)));
    // A frame start with no closing delimiter before the end of the file.
    test::Append(capture, {0xC0, 0x00, 0x01});
    test::WriteBytes(first, capture);

    // Columns after the path: offset, length, command, destination, source, received, fate,
    // faults; the noise byte at offset 0 puts the first frame at 1, the beacon carries the time of
    // the timestamp before it, and '%' stands for its record number across captures.
    const std::string once =
        "1\t9\t0x09\t\t\t\ttimestamp 2026-03-01T10:00:00.302Z\t\n"
        "12\t225\t0x00\tQALIX7\tN0CALL\t2026-03-01T10:00:00.302Z\trecord %\t\n"
        "239\t31\t0x00\tAPRS\tN0CALL\t\tnot addressed to QALIX7\tbad escape\n"
        "273\t600\t0x00\tQALIX7-3\tN0CALL\t\tnot addressed to QALIX7\tlonger than 512 bytes\n"
        "875\t20\t0x00\tQALIX7\tN0CALL\t\ttoo short\t\n"
        "897\t2\t0x00\t\t\t\tunterminated\t\n";
    // A second capture whose path needs escaping: a tab in it would shift the columns.
    const std::string tabbed = dir.File("tab\there.kss");
    test::WriteBytes(tabbed, capture);
    std::string expected = "capture\toffset\tlength\tcommand\tdestination\tsource\treceived\tfate\tfaults\n";
    // The tab in the second path is written as \x09; its beacon is record 2, since the first
    // capture holds one.
    for (const auto& [path, record] : {std::pair{first, "1"}, {dir.File("tab\\x09here.kss"), "2"}}) {
        std::istringstream lines(once);
        for (std::string line; std::getline(lines, line);) {
            if (const std::size_t mark = line.find('%'); mark != std::string::npos)
                line.replace(mark, 1, record);
            expected += path + '\t' + line + '\n';
        }
    }
    const ExportRun run = Export({"--frames", first, tabbed});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    // Only the first capture's summary is checked; the second holds the same bytes.
    EXPECT_THAT(run.err, HasSubstr(first + ": 5 frames, 1 beacon taken, left out: 1 timestamp, 2 not addressed to "
                                           "QALIX7, 1 too short; 2 with framing faults; 1 unterminated at the end\n"));
}

// Standard output that takes its time, as a pipe to a slow reader does, and
// notes the largest single write.
class SlowOutput : public std::streambuf {
public:
    std::string text;
    std::streamsize largestWrite = 0;

protected:
    // Each write sleeps 10 ms, so the writing thread falls behind and the reading thread makes
    // lines itself.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text.append(s, static_cast<std::size_t>(n));
        largestWrite = std::max(largestWrite, n);
        return n;
    }
    // Single characters arrive here; they are kept but not counted in largestWrite.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            text.push_back(static_cast<char>(c));
        return c;
    }
};

// While the writing thread waits for a slow output, the reading thread makes
// lines itself rather than wait: the same text in the same order, across
// captures, whichever thread made each line.
TEST_F(ExportCommand, SameOutputWhenTheWritingFallsBehind)
{
    test::WriteBytes(first, Capture(20000, 0));  // 60 000 frames: several pieces to hand over
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--time"}, std::vector<std::string>{"--frames"}}) {
        std::vector<std::string> args = options;
        // The first capture is given twice, so the order must hold across captures and repeats.
        args.insert(args.end(), {first, second, first});
        SlowOutput slow;
        std::ostream out(&slow);
        std::ostringstream err;
        // RunExport writes into the slow stream directly; Export runs the same arguments with fast
        // output as the reference.
        ASSERT_EQ(RunExport(args, out, err, '.'), 0);
        const ExportRun fast = Export(args);
        // EXPECT_TRUE avoids printing megabytes of text on a mismatch.
        EXPECT_TRUE(slow.text == fast.out) << testing::PrintToString(options);
        EXPECT_EQ(err.str(), fast.err);
        // Lines made in the reading thread go out with their piece in one
        // write, larger than the writing thread's own parts of 256 KiB.
        EXPECT_GT(slow.largestWrite, 300 * 1024) << "no piece's lines were made by the reading thread";
    }
}

TEST(ExportUsage, ExitCodesAndMessages)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 2 marks errors in the arguments.
    const Case cases[] = {
        {{}, 2, "qalix-export: no capture given\nUsage: "},
        {{"--frobnicate", "x.kss"}, 2, "qalix-export: unknown option --frobnicate\n"},
        {{"-o"}, 2, "qalix-export: option -o needs a value\n"},
        {{"--report", "0", "x.kss"}, 2, "--report needs a record number of 1 or more, not \"0\""},
        {{"--report", "x", "x.kss"}, 2, "not \"x\""},
        {{"--time", "--frames", "x.kss"}, 2, "--time and --frames exclude each other"},
    };
    for (const Case& c : cases) {
        const ExportRun run = Export(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // Usage errors write nothing to standard output.
        EXPECT_EQ(run.out, "");
    }
    const ExportRun help = Export({"--help"});
    // Help goes to standard output with status 0.
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("Usage: qalix-export [-o FILE] [--report N] [--time | --frames] [--format csv|json]\n"));
    EXPECT_THAT(help.out, HasSubstr("Keys of --format json (units in brackets):\n  satellite_mode, cmds_since_boot,"));
    EXPECT_EQ(Export({"--version"}).out, "qalix-export 0.2\n");
}

// The real program, as a user starts it: the regional settings choose the separator.
TEST(ExportProgram, FollowsTheRegionalDecimalSeparator)
{
    test::TempDir dir;
    const std::string capture = dir.File("pass.kss");
    test::WriteBytes(capture, Capture(1, 191));  // 191 * 0.03921568 = 7.49
    const std::string csv = dir.File("out.csv");
    const std::string command = std::string("LC_ALL=de_DE.UTF-8 '") + QALIX_EXPORT_PROGRAM + "' -o '" + csv +
                                "' '" + capture + "' 2>/dev/null";
    // The de_DE locale uses the comma as its decimal separator.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_THAT(VoltageColumn(test::ReadText(csv)), testing::ElementsAre("7,49"));
    // LC_ALL overrides LANG, so the C locale's point applies.
    const std::string english = std::string("LC_ALL=C LANG=en_US.UTF-8 '") + QALIX_EXPORT_PROGRAM + "' '" +
                                capture + "' > '" + csv + "' 2>/dev/null";
    ASSERT_EQ(std::system(english.c_str()), 0);
    EXPECT_THAT(VoltageColumn(test::ReadText(csv)), testing::ElementsAre("7.49"));
    // No capture given: exit status 2.
    EXPECT_EQ(WEXITSTATUS(std::system((std::string("'") + QALIX_EXPORT_PROGRAM + "' 2>/dev/null").c_str())), 2);
}

}  // namespace
}  // namespace qalix
