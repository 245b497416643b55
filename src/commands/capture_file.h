// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qalix {

/// Bytes read from a capture at a time.
inline constexpr std::size_t kCaptureBlockSize = 256 * 1024;

/// A capture opened for reading block by block that never waits: a pipe or
/// device with nothing to give at the moment says so instead of blocking, so
/// a window can keep answering while a live source pauses.
class CaptureFile {
public:
    enum class Status {
        Data,        ///< the block holds the next bytes
        WouldBlock,  ///< nothing yet: a writer may still come or send more
        End,         ///< the file is read to its end, or its writer has gone
        Error,       ///< Error() tells why
    };
    struct Block {
        Status status;
        std::span<const std::uint8_t> bytes;  ///< valid until the next ReadBlock
    };

    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    /// Opens `path` without waiting for a writer (a FIFO) or a device.
    /// Returns "" or "Cannot read <path>: <reason>".
    std::string Open(const std::string& path);
    /// The next block of at most kCaptureBlockSize bytes, or why there is none.
    Block ReadBlock();
    /// Waits at most `timeoutMs` (-1: as long as it takes) for the next
    /// ReadBlock to have more to tell than WouldBlock.
    void WaitReadable(int timeoutMs) const;
    /// After Status::Error: "Cannot read <path>: <reason>".
    const std::string& Error() const { return error_; }

private:
    bool WriterGone() const;

    std::string path_;
    int fd_ = -1;
    bool pipe_ = false;  // a FIFO: reading nothing is no end while no writer has come and gone
    std::vector<std::uint8_t> buffer_;
    std::string error_;
};

/// Reads the file at `path` from its start, handing each block of at most
/// kCaptureBlockSize bytes to `onBlock`; `onBlock` returns false to stop early.
/// A pipe is read until its writer has gone, waiting for it as long as it takes.
/// Returns "" when the file was read (or stopped), else a message naming the
/// path (unprintable bytes escaped) and the system's reason: "Cannot read <path>: <reason>".
std::string ReadCaptureFile(const std::string& path,
                            const std::function<bool(std::span<const std::uint8_t>)>& onBlock);

}  // namespace qalix
