// SPDX-License-Identifier: MIT
#include "commands/capture_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "support/temp_dir.h"

namespace qalix {
namespace {

using test::Bytes;

// The blocks come in the file's order whether the reading thread is ahead
// (a slow caller) or the caller reads them itself (a fast one), and a
// caller that stops is handed nothing more.
TEST(ReadCaptureFile, HandsOverTheFileInOrder)
{
    test::TempDir dir;
    const std::string path = dir.File("capture.kss");
    std::mt19937 random(11);
    Bytes file(3 * kCaptureBlockSize + 123);
    for (std::uint8_t& b : file)
        b = static_cast<std::uint8_t>(random());
    test::WriteBytes(path, file);

    for (const auto pause : {std::chrono::milliseconds(0), std::chrono::milliseconds(20)}) {
        SCOPED_TRACE(pause.count());
        Bytes read;
        const std::string error = ReadCaptureFile(path, [&](std::span<const std::uint8_t> block) {
            EXPECT_LE(block.size(), kCaptureBlockSize);
            read.insert(read.end(), block.begin(), block.end());
            std::this_thread::sleep_for(pause);
            return true;
        });
        EXPECT_EQ(error, "");
        EXPECT_TRUE(read == file);
    }

    int blocks = 0;
    EXPECT_EQ(ReadCaptureFile(path, [&](std::span<const std::uint8_t>) { return ++blocks < 2; }), "");
    EXPECT_EQ(blocks, 2);
}

}  // namespace
}  // namespace qalix
