// SPDX-License-Identifier: MIT
#include "decoder/kiss_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "support/frame_builder.h"

namespace qalix {
namespace {

using test::Bytes;

// One table row: raw capture bytes and the frames the reader must report, each as its unescaped
// bytes with the leading command byte kept, in order.
struct DeframeCase {
    const char* name;
    Bytes input;
    std::vector<Bytes> frames;
};
// Lets gtest print a failing row by its name rather than dumping its byte vectors.
void PrintTo(const DeframeCase& c, std::ostream* os) { *os << c.name; }

// Feeds the input to one fresh reader in consecutive blocks and collects each reported frame's
// bytes. The reader must carry an open frame and a pending escape from one call to the next.
std::vector<Bytes> Deframe(const Bytes& input, std::size_t blockSize)
{
    KissReader reader;
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at < input.size(); at += blockSize) {
        const std::size_t n = std::min(blockSize, input.size() - at);
        FeedBytes(reader, std::span(input).subspan(at, n),
                  [&](const KissFrame& f) { frames.emplace_back(f.bytes.begin(), f.bytes.end()); });
    }
    return frames;
}

class KissDeframe : public testing::TestWithParam<DeframeCase> {};

TEST_P(KissDeframe, SplitsAndUnescapes)
{
    const DeframeCase& c = GetParam();
    // A block one byte longer than the input means a single call with the whole input.
    EXPECT_EQ(Deframe(c.input, c.input.size() + 1), c.frames);
}

// Captures are read in blocks: cutting the input at any byte must give the same
// frames, which catches an escape or a partial frame lost between blocks.
TEST_P(KissDeframe, SameFramesForEveryBlockSize)
{
    const DeframeCase& c = GetParam();
    for (std::size_t blockSize = 1; blockSize <= c.input.size(); ++blockSize) {
        SCOPED_TRACE(blockSize);
        EXPECT_EQ(Deframe(c.input, blockSize), c.frames);
    }
}

// Row names become the test names, so each must be a valid identifier. The rows fix the rules.
// Bytes before the first 0xC0 are dropped, frames with no data are not reported, and a frame still
// open at the end is not reported. An escape followed by anything but 0xDC or 0xDD keeps that byte
// as data.
INSTANTIATE_TEST_SUITE_P(
    Kiss, KissDeframe,
    testing::Values(
        DeframeCase{"one_frame", {0xC0, 0x00, 0x41, 0xC0}, {{0x00, 0x41}}},
        DeframeCase{"back_to_back", {0xC0, 0x01, 0xC0, 0xC0, 0x02, 0xC0}, {{0x01}, {0x02}}},
        // Two frames sharing one delimiter are both read.
        DeframeCase{"shared_fend", {0xC0, 0x01, 0xC0, 0x02, 0xC0}, {{0x01}, {0x02}}},
        DeframeCase{"idle_fends", {0xC0, 0xC0, 0xC0}, {}},
        DeframeCase{"empty_frames_between", {0xC0, 0x01, 0xC0, 0xC0, 0xC0, 0x02, 0xC0}, {{0x01}, {0x02}}},
        DeframeCase{"noise_before_first_fend", {0x41, 0xDB, 0xDC, 0xC0, 0x01, 0xC0}, {{0x01}}},
        DeframeCase{"unterminated_at_end", {0xC0, 0x01, 0xC0, 0x02, 0x03}, {{0x01}}},
        DeframeCase{"escaped_fend", {0xC0, 0x00, 0xDB, 0xDC, 0xC0}, {{0x00, 0xC0}}},
        DeframeCase{"escaped_fesc", {0xC0, 0x00, 0xDB, 0xDD, 0xC0}, {{0x00, 0xDB}}},
        DeframeCase{"plain_tfend_tfesc", {0xC0, 0xDC, 0xDD, 0xC0}, {{0xDC, 0xDD}}},
        DeframeCase{"bad_escape_keeps_byte", {0xC0, 0x00, 0xDB, 0x41, 0xDC, 0xC0}, {{0x00, 0x41, 0xDC}}},
        DeframeCase{"double_fesc", {0xC0, 0xDB, 0xDB, 0xDC, 0xC0}, {{0xDB, 0xDC}}},
        // An escape never carries past a delimiter into the next frame.
        DeframeCase{"escape_before_fend", {0xC0, 0x01, 0xDB, 0xC0, 0xDC, 0x02, 0xC0}, {{0x01}, {0xDC, 0x02}}},
        DeframeCase{"only_escape", {0xC0, 0xDB, 0xC0}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// offset is the input index of the frame's opening 0xC0. The 0x55 noise makes the first offset 1,
// and the closing 0xC0 at 5 and at 8 each opens the next frame there. The first frame escapes 0x41
// and the second ends on a bare 0xDB, so both are flagged.
TEST(KissReader, ReportsFaultsLengthAndOffset)
{
    Bytes input{0x55, 0xC0, 0x01, 0xDB, 0x41, 0xC0, 0x02, 0xDB, 0xC0, 0x03, 0xC0};
    KissReader reader;
    std::vector<KissFrame> frames;
    std::vector<Bytes> bytes;
    FeedBytes(reader, input, [&](const KissFrame& f) {
        frames.push_back(f);
        bytes.emplace_back(f.bytes.begin(), f.bytes.end());
    });
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].offset, 1u);
    EXPECT_TRUE(frames[0].badEscape);
    EXPECT_EQ(frames[1].offset, 5u);
    EXPECT_TRUE(frames[1].badEscape);  // escape right before the closing 0xC0
    EXPECT_EQ(frames[2].offset, 8u);
    EXPECT_FALSE(frames[2].badEscape);
    EXPECT_EQ(bytes[2], Bytes{0x03});
}

// Lengths 511, 512 and 513 sit beside and on the 512 bytes a frame keeps, and 100000 runs far past
// them. The reported length must still count every data byte, and the next frame must still be
// found.
TEST(KissReader, LongFrameKeepsItsFirstBytesAndReadsOn)
{
    // Escapes only inside the kept part, or every other byte escaped up to the end.
    for (const bool escapeDense : {false, true})
    for (std::size_t length : {std::size_t{511}, std::size_t{512}, std::size_t{513}, std::size_t{100000}}) {
        SCOPED_TRACE(testing::Message() << length << (escapeDense ? " escape-dense" : ""));
        Bytes frame(length);
        for (std::size_t i = 0; i < length; ++i)
            frame[i] = static_cast<std::uint8_t>(i % 191);  // no 0xC0 or 0xDB
        frame[3] = 0xC0;  // escaped inside the kept part
        // Even positions alternate 0xDB (i divisible by 4) and 0xC0, so escape pairs run on
        // through the part that is counted but not kept.
        for (std::size_t i = 0; escapeDense && i < length; i += 2)
            frame[i] = i % 4 == 0 ? 0xDB : 0xC0;
        Bytes input = test::KissEncode(frame);
        // A one-byte frame after the long one shows the reader is back in step once the long frame
        // closes.
        test::Append(input, test::KissEncode({0x07}));
        for (std::size_t blockSize : {std::size_t{1}, std::size_t{7}, input.size()}) {
            KissReader reader;
            std::vector<std::pair<Bytes, std::size_t>> seen;
            for (std::size_t at = 0; at < input.size(); at += blockSize) {
                FeedBytes(reader, std::span(input).subspan(at, std::min(blockSize, input.size() - at)),
                          [&](const KissFrame& f) { seen.emplace_back(Bytes(f.bytes.begin(), f.bytes.end()), f.length); });
            }
            ASSERT_EQ(seen.size(), 2u);
            // For 100000 this keeps kFrameCapacity bytes while the reported length stays 100000.
            const std::size_t kept = std::min(length, kFrameCapacity);
            EXPECT_EQ(seen[0].first, Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(kept)));
            EXPECT_EQ(seen[0].second, length);
            EXPECT_EQ(seen[1].first, Bytes{0x07});
        }
    }
}

// The reading rules one byte at a time, as plainly as they can be written: the
// reader's searches, block copies and byte loops must give what this gives.
struct ReadFrame {
    Bytes bytes;
    // Every data byte after unescaping, including those past the kept part.
    std::size_t length;
    std::uint64_t offset;
    // Set when an escape is followed by anything but 0xDC or 0xDD, or when 0xDB comes right before
    // the closing 0xC0.
    bool badEscape;
    bool operator==(const ReadFrame&) const = default;
};

// Walks the input once, keeping an optional open frame and a pending-escape flag, and returns the
// frames that a 0xC0 closed.
std::vector<ReadFrame> ReadByteByByte(const Bytes& input)
{
    std::vector<ReadFrame> frames;
    std::optional<ReadFrame> open;
    bool escape = false;
    // Counts every data byte but stores it only while fewer than kFrameCapacity are kept.
    auto keep = [&](std::uint8_t b) {
        if (open->bytes.size() < kFrameCapacity)
            open->bytes.push_back(b);
        ++open->length;
    };
    for (std::size_t i = 0; i < input.size(); ++i) {
        const std::uint8_t b = input[i];
        if (b == 0xC0) {
            if (open && escape)
                open->badEscape = true;
            // A frame with no counted data, such as 0xC0 0xDB 0xC0, is dropped. The same 0xC0 then
            // opens the next frame at index i.
            if (open && open->length > 0)
                frames.push_back(*open);
            open = ReadFrame{{}, 0, i, false};
            escape = false;
        } else if (!open) {
            continue;
        } else if (escape) {
            escape = false;
            // 0xDC stands for 0xC0 and 0xDD for 0xDB. Any other byte, even a second 0xDB, is
            // flagged and kept as it is.
            if (b == 0xDC || b == 0xDD) {
                keep(b == 0xDC ? 0xC0 : 0xDB);
            } else {
                open->badEscape = true;
                keep(b);
            }
        } else if (b == 0xDB) {
            escape = true;
        } else {
            keep(b);
        }
    }
    // A frame still open here never got a closing delimiter and is not returned.
    return frames;
}

TEST(KissReader, SameAsByteByByteReading)
{
    // A fixed seed draws the same inputs on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    // Few delimiters and many escapes of every kind, in frames of up to 700 bytes.
    const std::uint8_t marks[] = {0xDB, 0xDC, 0xDD, 0xDB, 0x00, 0xC0};
    for (int round = 0; round < 300; ++round) {
        const int escapeEvery = 1 + round % 40;
        const int fendEvery = 2 + static_cast<int>(random() % 700);
        Bytes input(random() % 3000);
        for (std::uint8_t& b : input) {
            const auto r = static_cast<int>(random() % 10000);
            // The delimiter test comes first. With escapeEvery at 1, every other byte becomes a
            // mark.
            if (r % fendEvery == 0)
                b = 0xC0;
            else if (r % escapeEvery == 0)
                b = marks[random() % 5];
            else
                b = static_cast<std::uint8_t>(random());
        }
        const std::vector<ReadFrame> expected = ReadByteByByte(input);
        // Sizes beside and on 16 and 256 cut blocks at many points. input.size() + 1 passes the
        // input in one call, or in none when it is empty.
        for (std::size_t blockSize : {std::size_t{1}, std::size_t{13}, std::size_t{16}, std::size_t{17},
                                      std::size_t{256}, input.size() + 1}) {
            KissReader reader;
            std::vector<ReadFrame> seen;
            for (std::size_t at = 0; at < input.size(); at += blockSize) {
                FeedBytes(reader, std::span(input).subspan(at, std::min(blockSize, input.size() - at)),
                          [&](const KissFrame& f) {
                              seen.push_back({Bytes(f.bytes.begin(), f.bytes.end()), f.length, f.offset, f.badEscape});
                          });
            }
            // Stops at the first mismatch and names the round and block size to reproduce it.
            ASSERT_TRUE(seen == expected) << "round " << round << ", blocks of " << blockSize;
        }
    }
}

}  // namespace
}  // namespace qalix
