// SPDX-License-Identifier: MIT
#include "commands/live_session.h"

#include <gtest/gtest.h>

#include "support/frame_builder.h"
#include "support/temp_dir.h"

namespace qalix {
namespace {

using test::Bytes;

constexpr std::uint64_t kServerTime = 1772359200302;  // 2026-03-01T10:00:00.302Z
constexpr std::uint64_t kArrival = 1800000000000;     // the local clock while the test feeds

// Sets byte 28 of the test beacon to the counter; the tests then expect that counter back as field
// 2 of the decoded record.
Bytes Beacon(int counter)
{
    Bytes frame = test::BeaconFrame();
    test::SetAt(frame, 28, static_cast<std::uint8_t>(counter));
    return frame;
}

// Pairs a record's counter with its reception time; the defaulted == lets whole vectors be
// compared.
struct Received {
    int counter;
    std::optional<std::uint64_t> time;
    bool operator==(const Received&) const = default;
};
void PrintTo(const Received& r, std::ostream* os) { *os << r.counter << "@" << r.time.value_or(0); }

// What arrives: chunks of bytes, and the connection ending between them.
struct Delivery {
    Bytes bytes;
    // When set, the session is told the connection ended after this chunk, and then that it is
    // connected again.
    bool dropAfter = false;
};

struct LiveCase {
    const char* name;
    std::vector<Delivery> deliveries;
    std::vector<Received> records;
};
void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

// Sends each byte on its own, so frame ends and escapes fall on every possible boundary.
std::vector<Delivery> OneBytePerSegment(const Bytes& bytes)
{
    std::vector<Delivery> deliveries;
    for (std::uint8_t b : bytes)
        deliveries.push_back({{b}});
    return deliveries;
}

// KISS-encodes each frame and joins them into one byte stream.
Bytes Framed(std::initializer_list<Bytes> frames)
{
    Bytes bytes;
    for (const Bytes& f : frames)
        test::Append(bytes, test::KissEncode(f));
    return bytes;
}

// Copies the half-open range [from, to).
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) { return Bytes(bytes.begin() + from, bytes.begin() + to); }

std::vector<Received> Counters(const std::vector<BeaconRecord>& records)
{
    std::vector<Received> out;
    for (const BeaconRecord& r : records)
        out.push_back({static_cast<int>(r.Value(2).value_or(-1)), r.receptionTime});
    return out;
}

// Decodes the recording as a capture file would be decoded; FinishCapture passes on anything the
// decoder still holds at the end.
std::vector<BeaconRecord> ReadBack(const std::string& path)
{
    const std::string text = test::ReadText(path);
    CaptureDecoder decoder;
    std::vector<BeaconRecord> records;
    auto onBeacon = [&](const BeaconRecord& r) { records.push_back(r); };
    DecodeCaptureBlock(decoder, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), onBeacon);
    FinishCapture(decoder, onBeacon);
    return records;
}

class LiveStream : public testing::TestWithParam<LiveCase> {};

// Live records as a capture file gives them, and the recording reopens with
// the same, at its end and at any moment before.
TEST_P(LiveStream, TakesFramesAsAFileWouldAndRecordsThem)
{
    const LiveCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.File("live.kss");
    RecordSequence sequence;
    LiveSession session(sequence);
    // The order used throughout is StartRecording, Connected, Feed, then Disconnected and
    // Connected on each drop, and Finish. Each of these returns "" when it succeeds.
    ASSERT_EQ(session.StartRecording(path), "");
    session.Connected();
    std::vector<BeaconRecord> live;
    for (const Delivery& d : c.deliveries) {
        // The file size before this chunk lets the callback check that the frame reached the
        // recording first.
        const auto before = test::ReadText(path).size();
        ASSERT_EQ(session.Feed(d.bytes, kArrival, [&](const BeaconRecord& r) {
            // The frame is in the recording before its record shows.
            EXPECT_GT(test::ReadText(path).size(), before);
            live.push_back(r);
        }), "");
        // Cut short here by a crash, the recording already holds every record shown.
        EXPECT_EQ(ReadBack(path), live);
        if (d.dropAfter) {
            ASSERT_EQ(session.Disconnected(), "");
            session.Connected();
        }
    }
    ASSERT_EQ(session.Finish(), "");
    EXPECT_EQ(Counters(live), c.records);
    EXPECT_EQ(ReadBack(path), live);
}

// A server timestamp followed by beacon 1, which then takes the server's time instead of the
// arrival time.
const Bytes kTimed = Framed({test::TimestampFrame(kServerTime), Beacon(1)});

// In the one-byte case, the beacon before the timestamp gets the arrival time and the one after it
// gets the server's time. Bytes 20 to 225 of an unencoded beacon give no record. After a drop, the
// cut frame gives nothing, and neither does a timestamp heard before it.
INSTANTIATE_TEST_SUITE_P(
    Live, LiveStream,
    testing::Values(
        LiveCase{"server_timestamp_kept", {{kTimed}}, {{1, kServerTime}}},
        LiveCase{"local_time_without_timestamp", {{Framed({Beacon(1), Beacon(2)})}}, {{1, kArrival}, {2, kArrival}}},
        LiveCase{"one_byte_per_segment", OneBytePerSegment(Framed({Beacon(1), test::TimestampFrame(kServerTime), Beacon(2)})),
                 {{1, kArrival}, {2, kServerTime}}},
        LiveCase{"ten_frames_in_one_segment",
                 {{Framed({Beacon(1), Beacon(2), Beacon(3), Beacon(4), Beacon(5), Beacon(6), Beacon(7), Beacon(8),
                           Beacon(9), Beacon(10)})}},
                 {{1, kArrival}, {2, kArrival}, {3, kArrival}, {4, kArrival}, {5, kArrival}, {6, kArrival},
                  {7, kArrival}, {8, kArrival}, {9, kArrival}, {10, kArrival}}},
        LiveCase{"starts_in_the_middle_of_a_frame",
                 {{Slice(Beacon(9), 20, 225)}, {Framed({Beacon(1)})}},
                 {{1, kArrival}}},
        // The half frame before the drop is no record; the next connection's frame is.
        LiveCase{"drops_mid_frame_and_comes_back",
                 {{Framed({Beacon(1)})},
                  {Slice(test::KissEncode(Beacon(2)), 0, 100), true},
                  {Slice(Beacon(7), 50, 225)},
                  {kTimed}},
                 {{1, kArrival}, {1, kServerTime}}},
        LiveCase{"timestamp_before_a_drop_is_not_carried",
                 {{Framed({test::TimestampFrame(kServerTime)}), true}, {Framed({Beacon(3)})}},
                 {{3, kArrival}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveSession, RecordingThatCannotBeWrittenStopsTheLiveView)
{
    RecordSequence sequence;
    LiveSession session(sequence);
    test::TempDir dir;
    // A recording in a folder that does not exist fails at once, with a message starting "Cannot
    // open ".
    EXPECT_EQ(session.StartRecording(dir.File("no/such/folder.kss")).rfind("Cannot open ", 0), 0u);

    LiveSession full(sequence);
    // /dev/full opens for writing but each write fails with no space left, which tests a write
    // failure after the recording has started.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(full.StartRecording("/dev/full"), "");
    full.Connected();
    int shown = 0;
    // The failed write is returned as an error and no record is shown.
    const std::string error = full.Feed(kTimed, kArrival, [&](const BeaconRecord&) { ++shown; });
    EXPECT_EQ(error, "Cannot write /dev/full: No space left on device");
    EXPECT_EQ(shown, 0);
    // Later feeds return the same error and still show nothing, so the live view stays stopped.
    EXPECT_EQ(full.Feed(kTimed, kArrival, [&](const BeaconRecord&) { ++shown; }), error);
    EXPECT_EQ(shown, 0);
}

TEST(LiveSession, DefaultRecordingNameIsTheUtcTimeOfTheConnection)
{
    // The name is "qalix-" followed by the connection's UTC time to the second, then ".kss"; the
    // milliseconds of kServerTime are dropped.
    EXPECT_EQ(DefaultRecordingName(kServerTime), "qalix-20260301T100000Z.kss");
}

}  // namespace
}  // namespace qalix
