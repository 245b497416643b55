// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "commands/csv_format.h"
#include "commands/path_text.h"
#include "commands/report_format.h"
#include "commands/save_file.h"
#include "support/temp_dir.h"

namespace qalix {
namespace {

// Reads a stored reference file from the QALIX_TEST_DATA folder, so each format check compares
// whole texts byte for byte rather than single fields.
std::string Expected(const char* name) { return test::ReadText(std::string(QALIX_TEST_DATA) + "/" + name); }

// Builds one beacon with every field set and one that stops after field 10, so the outputs hold
// both a complete row and a short one.
RecordStore TwoRecords()
{
    BeaconRecord first;
    const double leading[] = {0, 12, -21, 3.142, 0.125, 7.5, 65535};
    for (int field = 1; field <= kFieldCount; ++field)
        first.Value(field) = field <= 7 ? leading[field - 1] : field * 1.5;
    BeaconRecord second;  // a beacon cut after field 10
    // Fields after 10 are never set, so this record shows how unset values are written.
    for (int field = 1; field <= 10; ++field)
        second.Value(field) = field;
    RecordStore store;
    store.Append(first);
    store.Append(second);
    return store;
}

TEST(CsvText, MatchesTheExpectedFileByteForByte)
{
    const RecordStore store = TwoRecords();
    // The same store is written once with '.' and once with ',' as the character argument, and
    // each result has its own reference file.
    EXPECT_EQ(CsvText(store, '.'), Expected("two_records.csv"));
    EXPECT_EQ(CsvText(store, ','), Expected("two_records_comma.csv"));
}

TEST(CsvText, EmptyStoreGivesTheHeaderOnly)
{
    // With no records the text is exactly the header line. It starts with the padded "Satellite
    // Mode" cell and ends in CRLF. It has one ';' per field, so every header cell, the last one
    // included, ends in a separator.
    const std::string text = CsvText(RecordStore{}, '.');
    EXPECT_EQ(text, CsvHeaderLine());
    EXPECT_EQ(text.substr(0, 17), "Satellite Mode  ;");
    EXPECT_EQ(text.substr(text.size() - 22), "GPIO: ZORBEL 5.0V  ;\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), ';'), kFieldCount);
}

TEST(ReportText, MatchesTheExpectedFileByteForByte)
{
    const std::array<std::string, kFieldCount> values = {
        "NORMAL", "258",  "2.5000", "OK",  "7.40", "-3",  "123.53", "0.00",         "5.02", "n/a", "3.30",
        "1234567.8901",   "OK",     "20.37", "78.43", "0.00", "0.00", "21.22",      "62.75", "0.00", "0.00",
        "WARNING", "19",  "20",     "-61", "156",  "OK",  "200",    "31",           "ON",    "OFF",  "ON",
        "OFF"};
    const std::string report = ReportText(values);
    EXPECT_EQ(report, Expected("report.tlm"));
    // The report is held to a fixed count of 19 newlines, not only to the reference file.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 19);
}

// Spaces are added up to the width, but a longer input is returned whole; an empty input becomes
// all spaces, and a negative width leaves the input as it is.
TEST(PadRight, FillsButNeverCuts)
{
    EXPECT_EQ(PadRight("ab", 5), "ab   ");
    EXPECT_EQ(PadRight("abcde", 5), "abcde");
    EXPECT_EQ(PadRight("abcdefg", 5), "abcdefg");
    EXPECT_EQ(PadRight("", 3), "   ");
    EXPECT_EQ(PadRight("ab", -1), "ab");
}

// Only the last path component is cut, at its first dot, and ".tlm" is appended, so dots in folder
// names stay. A leading dot belongs to the name: "/data/.hidden.kss" gives "/data/.hidden.tlm".
TEST(ReportPathFor, CutsAtTheFirstDotOfTheFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/data/logs/pass1.kss", "/data/logs/pass1.tlm"},
        {"/data/my.logs/pass1.kss", "/data/my.logs/pass1.tlm"},
        {"/data/logs/pass.1.kss", "/data/logs/pass.tlm"},
        {"pass.1.kss", "pass.tlm"},
        {"/data/logs/pass", "/data/logs/pass.tlm"},
        {"/data/my.logs/pass", "/data/my.logs/pass.tlm"},
        {"/data/.hidden", "/data/.hidden.tlm"},
        {"/data/.hidden.kss", "/data/.hidden.tlm"},
        {"/data/pass.tlm", "/data/pass.tlm"},  // the caller refuses this one
    };
    // Streaming the capture path after a failure names the case that failed.
    for (auto [capture, report] : cases)
        EXPECT_EQ(ReportPathFor(capture), report) << capture;
}

TEST(SaveFile, ReplacesWholeOrLeavesTheOldFile)
{
    test::TempDir dir;
    const std::string path = dir.File("out.csv");
    // SaveFile returns "" on success and a message otherwise.
    ASSERT_EQ(SaveFile(path, "a longer first version\r\n"), "");
    ASSERT_EQ(SaveFile(path, "short\r\n"), "");
    EXPECT_EQ(test::ReadText(path), "short\r\n");  // no tail of the old file

    const std::string missing = dir.File("no/such/folder/out.csv");
    // The rfind at position 0 only tests the prefix, because the system's reason text after it can
    // vary.
    EXPECT_EQ(SaveFile(missing, "x").rfind("Cannot open " + missing + " for writing: ", 0), 0u);

    const std::string folder = dir.File("a-folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(SaveFile(folder, "x"), "Cannot open " + folder + " for writing: Is a directory");
}

// Printable UTF-8 in any script is kept. Control bytes, DEL, C1 controls and bytes that do not
// form valid UTF-8 (Latin-1, overlong, cut short, surrogate) become \xHH with upper-case hex, and
// a backslash is doubled.
TEST(PrintablePath, EscapesWhatWouldBreakALineAndKeepsEveryScript)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/data/pass 1 ü € 𝄞.kss", "/data/pass 1 ü € 𝄞.kss"},
        {"a\nb\tc\rd", "a\\x0Ab\\x09c\\x0Dd"},
        {"del\x7F", "del\\x7F"},
        {"back\\slash", "back\\\\slash"},  // so that "\\x0A" is never a newline
        {"c1\xC2\x85", "c1\\xC2\\x85"},    // NEL: a control character in UTF-8
        {"latin1 \xFC", "latin1 \\xFC"},  // not UTF-8
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
    };
    for (const auto& [path, printed] : cases)
        EXPECT_EQ(PrintablePath(path), printed) << path;
}

}  // namespace
}  // namespace qalix
