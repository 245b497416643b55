// SPDX-License-Identifier: MIT
// What the operator gets from the exporter for broken captures and for
// outputs the file system refuses: a message naming the path and the reason,
// and every readable capture still read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "support/export_run.h"
#include "support/temp_dir.h"

namespace qalix {
namespace {

using test::Bytes;
using testing::HasSubstr;

using test::Export;
using test::ExportRun;

// Counts the line ends and takes one off for the header line; lines that end in "\r\n" still end
// in '\n', so each counts once, and an output of only a header gives 0.
int RecordLines(const std::string& csv) { return static_cast<int>(std::count(csv.begin(), csv.end(), '\n')) - 1; }

// Back-to-back KISS-encoded copies of the same beacon frame, so a capture of N beacons yields N
// records.
Bytes Beacons(int count)
{
    Bytes capture;
    for (int i = 0; i < count; ++i)
        test::Append(capture, test::KissEncode(test::BeaconFrame()));
    return capture;
}

// One row of the table: how to make the broken capture, the exit status expected, a text the
// messages must hold, and how many record lines the broken capture itself adds to the output.
struct BadCapture {
    const char* name;
    // Makes the capture at the given path.
    void (*make)(const std::string& path);
    int status;
    const char* message;  // expected in the messages, with "%" standing for the path
    int records;
};
// Lets gtest print a row by its name instead of dumping the struct's bytes.
void PrintTo(const BadCapture& c, std::ostream* os) { *os << c.name; }

class BadCaptureTable : public testing::TestWithParam<BadCapture> {};

TEST_P(BadCaptureTable, IsReportedAndTheNextCaptureStillRead)
{
    const BadCapture& c = GetParam();
    test::TempDir dir;
    // The blank and the non-ASCII letter check that the messages give the path exactly as it was
    // passed.
    const std::string bad = dir.File("bad capture ü.kss");
    const std::string good = dir.File("good.kss");
    c.make(bad);
    test::WriteBytes(good, Beacons(2));
    // The permission row means something only when access() refuses the read; root reads anyway,
    // and the ExportProgram test runs that case as another user.
    if (std::string(c.name) == "no_read_permission" && ::access(bad.c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads files without read permission (root); ExportProgram covers it";

    // The broken capture comes first, so a fault on it must not stop the good one behind it.
    const ExportRun run = Export({bad, good});
    EXPECT_EQ(run.status, c.status);
    std::string message = c.message;
    // Each row's message holds one '%', and only that one is replaced by the path.
    message.replace(message.find('%'), 1, bad);
    EXPECT_THAT(run.err, HasSubstr(message));
    EXPECT_THAT(run.err, HasSubstr(good + ": 2 frames, 2 beacons taken"));
    // The good capture adds two records, e.g. the 100000-byte row expects 2 + 2 = 4 record lines.
    EXPECT_EQ(RecordLines(run.out), c.records + 2);
}

// The name generator returns each row's name, so the names use only characters gtest accepts,
// hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Captures, BadCaptureTable,
    testing::Values(
        BadCapture{"missing", [](const std::string&) {}, 1, "Cannot read %: No such file or directory\n", 0},
        BadCapture{"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, 1,
                   "Cannot read %: Is a directory\n", 0},
        BadCapture{"no_read_permission",
                   [](const std::string& p) {
                       // One readable beacon is written first, so only the taken-away permission
                       // can make the read fail.
                       test::WriteBytes(p, Beacons(1));
                       std::filesystem::permissions(p, std::filesystem::perms::none);
                   },
                   1, "Cannot read %: Permission denied\n", 0},
        BadCapture{"empty", [](const std::string& p) { test::WriteBytes(p, {}); }, 0, "%: 0 frames, 0 beacons", 0},
        BadCapture{"random_bytes",
                   [](const std::string& p) {
                       // A fixed seed gives the same megabyte on every run; the expected message
                       // is only the path and ": ", since the counts depend on the bytes.
                       std::mt19937 random(7);
                       Bytes bytes(1 << 20);
                       for (auto& b : bytes)
                           b = static_cast<std::uint8_t>(random());
                       test::WriteBytes(p, bytes);
                   },
                   0, "%: ", 0},
        BadCapture{"only_fend", [](const std::string& p) { test::WriteBytes(p, Bytes(100000, 0xC0)); }, 0,
                   "%: 0 frames, 0 beacons", 0},
        BadCapture{"gigabyte_without_fend",
                   [](const std::string& p) {
                       // Sparse: a gigabyte of zero bytes that takes no disk space.
                       const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
                       // Extending the empty file with ftruncate makes a sparse file whose
                       // gigabyte reads back as zero bytes, with no frame delimiter anywhere.
                       ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);
                       ::close(fd);
                   },
                   0, "%: 0 frames, 0 beacons", 0},
        BadCapture{"frame_of_100000_bytes",
                   [](const std::string& p) {
                       // A beacon far longer than the frame limit still counts as a beacon taken
                       // and as the one framing fault; with the normal beacon after it that makes
                       // 2 records.
                       Bytes capture = test::KissEncode(test::BeaconFrame(100000));
                       test::Append(capture, Beacons(1));
                       test::WriteBytes(p, capture);
                   },
                   0, "%: 2 frames, 2 beacons taken, left out: 0 timestamps, 0 not addressed to QALIX7, 0 too short; "
                      "1 with framing faults", 2},
        BadCapture{"escape_at_the_very_end",
                   [](const std::string& p) {
                       // After a whole beacon: a delimiter, a 0x00 byte and a KISS escape byte
                       // with nothing after it and no closing delimiter, reported as 1
                       // unterminated at the end.
                       Bytes capture = Beacons(1);
                       test::Append(capture, {0xC0, 0x00, 0xDB});
                       test::WriteBytes(p, capture);
                   },
                   0, "%: 1 frame, 1 beacon taken, left out: 0 timestamps, 0 not addressed to QALIX7, 0 too short; "
                      "0 with framing faults; 1 unterminated at the end\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Root reads any file, so the program runs as an ordinary user for this case.
TEST(ExportProgram, CaptureWithoutReadPermission)
{
    test::TempDir dir;
    const std::string bad = dir.File("locked.kss");
    const std::string good = dir.File("good.kss");
    test::WriteBytes(bad, Beacons(1));
    test::WriteBytes(good, Beacons(2));
    namespace fs = std::filesystem;
    fs::permissions(bad, fs::perms::none);
    // The good capture is readable by everyone, so the other user can still read it.
    fs::permissions(good, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Others may pass through the folder but neither list nor write it; without these exec bits
    // the other user could not reach either file.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // A command prefix that runs what follows as an ordinary user, or no value where that cannot
    // be done.
    const std::optional<std::string> asUser = test::AsOrdinaryUser();
    if (!asUser)
        GTEST_SKIP() << "cannot run the program as another user here";
    const std::string messages = dir.File("messages");
    // Each path is quoted for the shell, and the messages go to a file, since std::system returns
    // only the status.
    const std::string command = *asUser + "'" + QALIX_EXPORT_PROGRAM + "' '" + bad + "' '" + good + "' > /dev/null 2> '" +
                                messages + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status; WEXITSTATUS takes the program's exit code out of it.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = test::ReadText(messages);
    EXPECT_THAT(err, HasSubstr("Cannot read " + bad + ": Permission denied\n"));
    EXPECT_THAT(err, HasSubstr(good + ": 2 frames, 2 beacons taken"));
}

// A small file system of our own, to make the faults real even for root.
class SmallFileSystem : public testing::Test {
protected:
    test::TempDir dir;
    // Members are initialised in declaration order, so dir must come before the paths built from
    // it.
    std::string mountPoint = dir.File("fs");
    std::string capture = dir.File("pass.kss");
    bool mounted = false;

    void Mount(const std::string& options)
    {
        std::filesystem::create_directory(mountPoint);
        const std::string command = "mount -t tmpfs -o " + options + " qalix-test '" + mountPoint + "' 2>/dev/null";
        // Mounting needs privileges; when it fails, mounted stays false and each test skips
        // itself.
        mounted = std::system(command.c_str()) == 0;
    }
    void SetUp() override { test::WriteBytes(capture, Beacons(3000)); }
    // TearDown runs before the members are destroyed, so the tmpfs is unmounted before the
    // temporary folder is removed.
    void TearDown() override
    {
        if (mounted)
            (void)std::system(("umount '" + mountPoint + "'").c_str());
    }
};

TEST_F(SmallFileSystem, FullDiskLeavesTheOldFileWhole)
{
    // 256 KiB cannot hold the CSV of the 3000 records.
    Mount("size=256k");
    if (!mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string csv = mountPoint + "/all.csv";
    test::WriteBytes(csv, {'o', 'l', 'd'});
    const ExportRun run = Export({"-o", csv, capture});  // 3000 records need about 600 KiB
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Cannot write " + csv + ": No space left on device"));
    // The failed write must leave the earlier contents as they were.
    EXPECT_EQ(test::ReadText(csv), "old");
}

TEST_F(SmallFileSystem, ReadOnlyFolderIsReported)
{
    // Read-only, so even root cannot create the output file there.
    Mount("ro,size=64k");
    if (!mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string csv = mountPoint + "/all.csv";
    const ExportRun run = Export({"-o", csv, capture});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Cannot open " + csv + " for writing: "));
    EXPECT_THAT(run.err, HasSubstr("Read-only file system"));
}

TEST(OutputPaths, FolderIsRefusedAndLinkTargetReplaced)
{
    test::TempDir dir;
    const std::string capture = dir.File("pass.kss");
    test::WriteBytes(capture, Beacons(1));

    const std::string folder = dir.File("out.csv");
    std::filesystem::create_directory(folder);
    const ExportRun intoFolder = Export({"-o", folder, capture});
    EXPECT_EQ(intoFolder.status, 1);
    EXPECT_THAT(intoFolder.err, HasSubstr("Cannot open " + folder + " for writing: Is a directory"));
    // The refused folder must be neither removed nor replaced.
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // The user named the link: its target gets the new file, the link stays.
    const std::string target = dir.File("target.csv");
    const std::string link = dir.File("link.csv");
    test::WriteBytes(target, {'o', 'l', 'd'});
    std::filesystem::create_symlink(target, link);
    const ExportRun viaLink = Export({"-o", link, capture});
    EXPECT_EQ(viaLink.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The target now holds the header and one record.
    EXPECT_EQ(RecordLines(test::ReadText(target)), 1);
}

// A pipe or device named as the output takes the CSV and stays what it is.
TEST(OutputPaths, PipeIsWrittenNotReplaced)
{
    test::TempDir dir;
    const std::string capture = dir.File("pass.kss");
    test::WriteBytes(capture, Beacons(3));
    const std::string fifo = dir.File("pipe");
    // Opening a FIFO for writing blocks until a reader opens it, so the reader thread must start
    // before the export runs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = test::ReadText(fifo); });
    const ExportRun run = Export({"-o", fifo, capture});
    // Joined before the checks, since received is written by that thread.
    reader.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(RecordLines(received), 3);
    // The pipe must still be a FIFO, not replaced by a regular file.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace qalix
