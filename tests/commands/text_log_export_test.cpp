// SPDX-License-Identifier: MIT
// The exporter on text frame logs written by hand: database exports in both
// layouts, a hex log with a length field, bare hex lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/export_run.h"
#include "support/temp_dir.h"

namespace qalix {
namespace {

using test::Export;
using test::ExportRun;
using testing::HasSubstr;

// The fixture folder, ending in a slash so that file names can be appended directly.
const std::string kData = std::string(QALIX_TEST_DATA) + "/textlog/";

std::string Expected(const std::string& name) { return test::ReadText(kData + name); }

class TextLogFixture : public testing::TestWithParam<const char*> {};

TEST_P(TextLogFixture, GivesTheExpectedCsvTimesAndSummary)
{
    const std::string log = kData + GetParam();
    // The stem picks the expected files; for "hexlog.hex" they are hexlog.expected.csv,
    // hexlog.expected-time.csv and hexlog.expected-summary.txt.
    const std::string stem = std::filesystem::path(GetParam()).stem().string();
    const ExportRun plain = Export({log});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, Expected(stem + ".expected.csv"));
    const ExportRun timed = Export({"--time", log});
    EXPECT_EQ(timed.out, Expected(stem + ".expected-time.csv"));
    std::string summary = Expected(stem + ".expected-summary.txt");
    // Replaces the text before the first ':' with the full path of the log, since the stored
    // summary cannot know where the data lives. If there is no ':', npos makes the whole summary
    // become the path.
    summary.replace(0, summary.find(':'), log);
    EXPECT_EQ(timed.err, summary);
}

// Test names come from the file stems, which would clash if two fixtures shared a stem.
INSTANTIATE_TEST_SUITE_P(Layouts, TextLogFixture,
                         testing::Values("satnogs_old.txt", "satnogs_new.csv", "hexlog.hex", "bare.txt"),
                         [](const auto& info) { return std::filesystem::path(info.param).stem().string(); });

TEST(TextLogExport, ListsLinesDuplicatesAndKeepsThemWhenAsked)
{
    const std::string log = kData + "satnogs_new.csv";
    // --frames lists each line of the log with tab-separated columns, naming unreadable lines by
    // their number and duplicates by the record they repeat.
    const ExportRun frames = Export({"--frames", log});
    EXPECT_THAT(frames.out, HasSubstr("\tunreadable line 4\t"));
    EXPECT_THAT(frames.out, HasSubstr("\tunreadable line 6\t"));  // the line of 70 KiB
    EXPECT_THAT(frames.out, HasSubstr("\t2024-05-01T10:01:03.000Z\tduplicate of record 2\t"));

    const ExportRun kept = Export({"--keep-duplicates", "--time", log});
    EXPECT_EQ(kept.status, 0);
    // With --keep-duplicates the repeated time comes back as a row of its own; the rows end in
    // CRLF and the fields are separated by semicolons.
    EXPECT_THAT(kept.out, HasSubstr("\r\n2024-05-01T10:01:03.000Z;"));
    EXPECT_THAT(kept.err, HasSubstr(" 4 beacons taken, left out: 0 duplicates"));

    // Two logs of one command: the second station's export repeats the first's.
    const ExportRun twice = Export({log, log});
    // The second copy's four beacons are all left out as duplicates of the first, so duplicates
    // are recognised across the inputs of one command.
    EXPECT_THAT(twice.err, HasSubstr(" 0 beacons taken, left out: 4 duplicates"));
}

TEST(TextLogExport, ReportIsNamedAfterTheLog)
{
    test::TempDir dir;
    const std::string log = dir.File("sat-1234-week.csv");
    std::filesystem::copy_file(kData + "satnogs_new.csv", log);
    // The report for record 3 goes next to the log and takes the log's stem with a .tlm extension,
    // not the name of the -o output.
    const ExportRun run = Export({"--report", "3", "-o", dir.File("out.csv"), log});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr(dir.File("sat-1234-week.tlm") + " written"));
    EXPECT_THAT(test::ReadText(dir.File("sat-1234-week.tlm")), HasSubstr("Cmds Since Boot                 3 "));
}

}  // namespace
}  // namespace qalix
