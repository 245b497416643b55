// SPDX-License-Identifier: MIT
// The exporter against a real KISS server on the loopback, as an operator runs
// it during a pass: lines while the pass goes on, a lost connection, Ctrl-C.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/child_process.h"
#include "support/kiss_server.h"
#include "support/temp_dir.h"

namespace qalix {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr std::size_t kSampleBeacons = 150;

// The first line where two CSV texts differ, or "" when they are equal; keeps
// a failure message to one line instead of two whole files.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return {};
    const std::size_t lineStart = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "line " + std::to_string(std::count(a.begin(), a.begin() + static_cast<long>(lineStart), '\n') + 1) +
           ": \"" + a.substr(lineStart, 60) + "\" vs \"" + b.substr(lineStart, 60) + "\"";
}

std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(LiveExport, LinesAppearWhileThePassGoesOnAndTheRecordingReopensTheSame)
{
    test::TempDir dir;
    const std::string sample = test::ReadText(QALIX_SAMPLE_CAPTURE);
    // The first connection ends in the middle of a frame; the modem's next one
    // starts with that frame again.
    const std::size_t cut = sample.size() / 2;
    ASSERT_NE(sample[cut], '\xC0');
    std::size_t resumeAt = sample.rfind('\xC0', cut);
    // ...with the timestamp frame that the station wrote before it.
    if (const std::size_t before = sample.rfind('\xC0', resumeAt - 2); sample[before + 1] == '\x09')
        resumeAt = before;
    std::atomic<bool> linesSeen = false;

    test::KissServer server;
    server.Serve(2, [&](int client, int connection) {
        const std::span<const std::uint8_t> all = Bytes(sample);
        if (connection == 0) {
            for (std::size_t at = 0; at < cut; at += 1000) {
                test::KissServer::Send(client, all.subspan(at, std::min<std::size_t>(1000, cut - at)));
                std::this_thread::sleep_for(2ms);
            }
            // Held open until the test has read lines: they came before the server let go.
            while (!linesSeen)
                std::this_thread::sleep_for(10ms);
        } else {
            test::KissServer::Send(client, all.subspan(resumeAt));
            std::this_thread::sleep_for(200ms);
        }
    });

    test::ChildProcess exporter(QALIX_EXPORT_PROGRAM,
                                {"--kiss", "127.0.0.1:" + std::to_string(server.Port()), "--record", "pass.kss", "--time"},
                                dir.Path().string());
    const std::string& beforeClose = exporter.WaitForLines(40, 10s);
    EXPECT_GE(std::count(beforeClose.begin(), beforeClose.end(), '\n'), 40);
    linesSeen = true;
    exporter.WaitForLines(kSampleBeacons + 1, 20s);
    EXPECT_TRUE(exporter.WaitForError("lost", 5s));
    EXPECT_EQ(exporter.Stop(SIGINT), 0);
    server.Join();

    EXPECT_EQ(std::count(exporter.out.begin(), exporter.out.end(), '\n'), static_cast<long>(kSampleBeacons + 1));
    EXPECT_THAT(exporter.err, HasSubstr("Connected to 127.0.0.1:"));
    EXPECT_THAT(exporter.err, HasSubstr("pass.kss: "));
    EXPECT_THAT(exporter.err, HasSubstr(" 150 beacons taken"));

    // The recording is an ordinary capture log: the same lines, times included.
    test::ChildProcess reread(QALIX_EXPORT_PROGRAM, {"--time", "pass.kss"}, dir.Path().string());
    EXPECT_EQ(reread.Stop(0), 0);
    EXPECT_EQ(FirstDifference(reread.out, exporter.out), "");
    test::ChildProcess original(QALIX_EXPORT_PROGRAM, {"--time", QALIX_SAMPLE_CAPTURE}, dir.Path().string());
    EXPECT_EQ(original.Stop(0), 0);
    EXPECT_EQ(FirstDifference(original.out, exporter.out), "");
}

TEST(LiveExport, RefusedConnectionIsShownAndRetriedUntilStopped)
{
    test::TempDir dir;
    std::uint16_t port = 0;
    {
        test::KissServer closed;  // a port nobody listens on once it is gone
        port = closed.Port();
    }
    const std::string where = "127.0.0.1:" + std::to_string(port);
    test::ChildProcess exporter(QALIX_EXPORT_PROGRAM, {"--kiss", where, "--record", "r.kss"}, dir.Path().string());
    EXPECT_TRUE(exporter.WaitForError("Cannot connect to " + where + ": Connection refused; trying again in", 5s));
    EXPECT_EQ(exporter.WaitForLines(1, 5s).substr(0, 15), "Satellite Mode ");  // the header at once
    EXPECT_EQ(exporter.Stop(SIGTERM), 0);
    EXPECT_THAT(exporter.err, HasSubstr("r.kss: 0 frames"));
}

}  // namespace
}  // namespace qalix
