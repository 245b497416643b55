// SPDX-License-Identifier: MIT
#include "commands/capture_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/path_text.h"

namespace qalix {

namespace {

std::string ReadError(const std::string& path, int error)
{
    return "Cannot read " + PrintablePath(path) + ": " + std::strerror(error);
}

// Reads the blocks of a file in a second thread, a few blocks ahead of the
// caller: the copying out of the page cache then overlaps the decoding.
class ReadAhead {
public:
    explicit ReadAhead(int fd) : fd_(fd), thread_([this] { Run(); }) {}

    ~ReadAhead()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The next block; empty at the end of the file or after a read error (error() then tells).
    std::span<const std::uint8_t> Next()
    {
        std::unique_lock lock(mutex_);
        if (taken_)  // the caller is done with the block it had
            ++consumed_;
        taken_ = false;
        changed_.notify_all();
        // Where no block is ready, the caller reads the next one itself rather
        // than wait: when both cores are busy, a block read on this core is
        // decoded from its cache, and the reading thread has no core to run on.
        changed_.wait(lock, [this] { return produced_ > consumed_ || finished_ || !reading_; });
        if (produced_ == consumed_ && !finished_)
            ReadSlot(lock);
        if (produced_ == consumed_)
            return {};
        taken_ = true;
        Slot& slot = slots_[consumed_ % kSlots];
        return {slot.bytes.data(), slot.size};
    }

    int error() const { return error_; }

private:
    static constexpr std::size_t kSlots = 4;
    struct Slot {
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kCaptureBlockSize);
        std::size_t size = 0;
    };

    // Reads the next block into its slot, the lock released meanwhile; one
    // read at a time, so that the blocks come in order.
    void ReadSlot(std::unique_lock<std::mutex>& lock)
    {
        reading_ = true;
        Slot& slot = slots_[produced_ % kSlots];
        lock.unlock();
        ssize_t n;
        do
            n = ::read(fd_, slot.bytes.data(), slot.bytes.size());
        while (n < 0 && errno == EINTR);
        const int error = n < 0 ? errno : 0;
        lock.lock();
        reading_ = false;
        if (n > 0) {
            slot.size = static_cast<std::size_t>(n);
            ++produced_;
        } else {
            error_ = error;  // a folder ends here with "Is a directory"
            finished_ = true;
        }
        changed_.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return (produced_ - consumed_ < kSlots && !reading_) || finished_ || stopping_; });
            if (stopping_ || finished_)
                return;
            ReadSlot(lock);
        }
    }

    int fd_;
    std::array<Slot, kSlots> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t produced_ = 0;  // blocks read so far
    std::size_t consumed_ = 0;  // blocks the caller is done with
    bool taken_ = false;        // the caller holds block consumed_
    bool finished_ = false;     // end of file or read error
    bool stopping_ = false;
    bool reading_ = false;      // a read is under way, by either thread
    int error_ = 0;
    std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace

CaptureFile::~CaptureFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string CaptureFile::Open(const std::string& path)
{
    path_ = path;
    // Without O_NONBLOCK, opening a FIFO waits for its writer and reading it waits for bytes.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return ReadError(path, errno);
    struct stat info {};
    if (::fstat(fd_, &info) == 0)
        pipe_ = S_ISFIFO(info.st_mode);
    buffer_.resize(kCaptureBlockSize);
    return {};
}

CaptureFile::Block CaptureFile::ReadBlock()
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n > 0)
            return {Status::Data, {buffer_.data(), static_cast<std::size_t>(n)}};
        if (n == 0)
            return {pipe_ && !WriterGone() ? Status::WouldBlock : Status::End, {}};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {Status::WouldBlock, {}};
        error_ = ReadError(path_, errno);  // a folder ends here with "Is a directory"
        return {Status::Error, {}};
    }
}

// An empty FIFO reads as its end also before any writer has opened it; only
// a hang-up tells that a writer came and went.
bool CaptureFile::WriterGone() const
{
    pollfd watch{fd_, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLHUP);
}

void CaptureFile::WaitReadable(int timeoutMs) const
{
    pollfd watch{fd_, POLLIN, 0};
    ::poll(&watch, 1, timeoutMs);
}

std::string ReadCaptureFile(const std::string& path,
                            const std::function<bool(std::span<const std::uint8_t>)>& onBlock)
{
    // The exporter waits for its input as cat does, so a blocking read ahead suits it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ReadError(path, errno);
    std::string error;
    {
        ReadAhead blocks(fd);
        for (;;) {
            const std::span<const std::uint8_t> block = blocks.Next();
            if (block.empty()) {
                if (blocks.error() != 0)
                    error = ReadError(path, blocks.error());
                break;
            }
            if (!onBlock(block))
                break;
        }
    }
    ::close(fd);
    return error;
}

}  // namespace qalix
