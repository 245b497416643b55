// SPDX-License-Identifier: MIT
#include "decoder/reception_time.h"

#include <gtest/gtest.h>

#include "decoder/capture_decoder.h"
#include "support/frame_builder.h"

namespace qalix {
namespace {

using test::Bytes;

constexpr std::uint64_t kMarch1 = 1772359200000;  // 2026-03-01T10:00:00.000Z

TEST(ReceptionTimeText, WritesIso8601ToTheMillisecond)
{
    EXPECT_EQ(ReceptionTimeText(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(ReceptionTimeText(kMarch1 + 302), "2026-03-01T10:00:00.302Z");
    EXPECT_EQ(ReceptionTimeText(951782400000 - 1), "2000-02-28T23:59:59.999Z");
    EXPECT_EQ(ReceptionTimeText(951782400000), "2000-02-29T00:00:00.000Z");  // a leap day
    EXPECT_EQ(ReceptionTimeText(4102444800000), "2100-01-01T00:00:00.000Z");
    // Beyond 9999 only corrupt timestamps go; the year then takes its sign.
    EXPECT_EQ(ReceptionTimeText(253402300800000 - 1), "9999-12-31T23:59:59.999Z");
    EXPECT_EQ(ReceptionTimeText(253402300800000), "+10000-01-01T00:00:00.000Z");
}

// The writer keeps the last day's date: times on one day, across midnight,
// back in time, again and past the year 9999 in any order give the same text.
TEST(ReceptionTimeWriter, GivesReceptionTimeTextForTimesInAnyOrder)
{
    constexpr std::uint64_t kYear10000 = 253402300800000;
    std::vector<std::uint64_t> times = {~std::uint64_t{0}, ~std::uint64_t{0}, 0, 0, 951782400000 - 1,
                                        951782400000, 4102444800000, 4107542400000, kYear10000 - 1,
                                        kYear10000, kYear10000, kYear10000 + 1, kYear10000 - 1, kYear10000 - 1,
                                        ~std::uint64_t{0}, 0, kMarch1 + 5, kMarch1 + 5, kMarch1 + 4, kMarch1 - 1};
    // Every day of four centuries, at a time of day that moves through the day.
    for (std::uint64_t day = 0; day < 146097 + 365; ++day)
        times.push_back(day * 86400000 + day * 7919 % 86400000);
    for (std::uint64_t t = 1; t < kYear10000; t = t * 3 + 7)
        times.push_back(t);
    // Two and a half days, a second or so apart, as a pass's beacons come;
    // each time three times, so that one is kept and the next repeats it, as
    // a frame listed after its timestamp repeats the timestamp's time.
    for (std::uint64_t t = kMarch1 - 5000; t < kMarch1 + 216000000; t += 997)
        times.insert(times.end(), {t, t, t});
    // Every other time is kept, as the listing keeps a timestamp's: the
    // repeats above then come from the kept text.
    ReceptionTimeWriter writer;
    for (std::size_t i = 0; i < times.size(); ++i) {
        char text[kReceptionTimeRoom];
        char* end = i % 2 == 0 ? writer.WriteAndKeep(text, times[i]) : writer.Write(text, times[i]);
        ASSERT_EQ(std::string(text + 0, end), ReceptionTimeText(times[i])) << times[i];
    }
}

TEST(TimestampOf, ReadsOnlyWellFormedTimestampFrames)
{
    EXPECT_EQ(TimestampOf(test::TimestampFrame(kMarch1)), kMarch1);
    Bytes tooLong = test::TimestampFrame(kMarch1);
    tooLong.push_back(0);
    EXPECT_EQ(TimestampOf(tooLong), std::nullopt);
    EXPECT_EQ(TimestampOf(Bytes{0x09, 0x01}), std::nullopt);
    EXPECT_EQ(TimestampOf(test::BeaconFrame()), std::nullopt);
}

// Each capture is a sequence of frames; the expected reception time of each beacon.
struct ReceptionCase {
    const char* name;
    std::vector<Bytes> frames;
    std::vector<std::optional<std::uint64_t>> times;
};
void PrintTo(const ReceptionCase& c, std::ostream* os) { *os << c.name; }

class BeaconReceptionTime : public testing::TestWithParam<ReceptionCase> {};

TEST_P(BeaconReceptionTime, ComesFromTheTimestampRightBeforeTheBeacon)
{
    const ReceptionCase& c = GetParam();
    Bytes capture;
    for (const Bytes& frame : c.frames)
        test::Append(capture, test::KissEncode(frame));
    for (std::size_t blockSize : {std::size_t{1}, std::size_t{5}, capture.size()}) {
        CaptureDecoder decoder;
        std::vector<std::optional<std::uint64_t>> times;
        for (std::size_t at = 0; at < capture.size(); at += blockSize)
            DecodeCaptureBlock(decoder, std::span(capture).subspan(at, std::min(blockSize, capture.size() - at)),
                               [&](const BeaconRecord& r) { times.push_back(r.receptionTime); });
        EXPECT_EQ(times, c.times) << "block size " << blockSize;
    }
}

const Bytes kBeacon = test::BeaconFrame();
const Bytes kOther = test::UiFrame("APRS", 0, "N0CALL", 40);
// 0xC0 and 0xDB inside the time are escaped on the wire.
constexpr std::uint64_t kEscapedTime = 0x000001C0DB00C0DBull;

INSTANTIATE_TEST_SUITE_P(
    Timestamps, BeaconReceptionTime,
    testing::Values(
        ReceptionCase{"timestamp_then_beacon", {test::TimestampFrame(kMarch1), kBeacon}, {kMarch1}},
        ReceptionCase{"escaped_bytes_in_time", {test::TimestampFrame(kEscapedTime), kBeacon}, {kEscapedTime}},
        ReceptionCase{"beacon_without_timestamp", {kBeacon, test::TimestampFrame(kMarch1), kBeacon}, {std::nullopt, kMarch1}},
        ReceptionCase{"two_in_a_row_later_counts",
                      {test::TimestampFrame(kMarch1), test::TimestampFrame(kMarch1 + 5), kBeacon}, {kMarch1 + 5}},
        ReceptionCase{"other_station_takes_the_time", {test::TimestampFrame(kMarch1), kOther, kBeacon}, {std::nullopt}},
        ReceptionCase{"one_time_one_beacon", {test::TimestampFrame(kMarch1), kBeacon, kBeacon}, {kMarch1, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qalix
