// SPDX-License-Identifier: MIT
#include "commands/live_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "decoder/address_check.h"
#include "decoder/reception_time.h"

namespace qalix {

namespace {

// A timestamp frame, KISS framed: command 9, then milliseconds big-endian.
std::vector<std::uint8_t> TimestampBytes(std::uint64_t milliseconds)
{
    std::vector<std::uint8_t> bytes{kFend, kTimestampCommand};
    for (int shift = 56; shift >= 0; shift -= 8) {
        const auto b = static_cast<std::uint8_t>(milliseconds >> shift);
        if (b == kFend || b == kFesc) {
            bytes.push_back(kFesc);
            bytes.push_back(b == kFend ? kTfend : kTfesc);
        } else {
            bytes.push_back(b);
        }
    }
    bytes.push_back(kFend);
    return bytes;
}

}  // namespace

std::string DefaultRecordingName(std::uint64_t utcMs)
{
    const std::string iso = ReceptionTimeText(utcMs);  // "2026-03-01T10:00:00.302Z"
    std::string name = "qalix-";
    for (char c : iso.substr(0, 19))
        if (c != '-' && c != ':')
            name += c;
    return name + "Z.kss";
}

LiveSession::~LiveSession()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string LiveSession::StartRecording(const std::string& path)
{
    recordingPath_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return "Cannot open " + path + " for writing: " + std::strerror(errno);
    return {};
}

void LiveSession::Connected()
{
    synchronised_ = false;
    decoder_.reader = KissReader{};
    decoder_.pendingTime.reset();
    held_.clear();
    heldOffset_ = 0;
    firstWritten_ = false;
    due_.clear();
}

std::string LiveSession::WriteFailure(int error) const
{
    return "Cannot write " + recordingPath_ + ": " + std::strerror(error);
}

std::string LiveSession::WriteAll(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return WriteFailure(errno);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::string LiveSession::WriteCompleteFrames()
{
    // Up to and including the last 0xC0: every complete frame is whole on disk,
    // so a recording cut short by a crash still reopens with every record shown.
    std::size_t end = held_.size();
    while (end > 0 && held_[end - 1] != kFend)
        --end;
    std::size_t at = firstWritten_ ? 1 : 0;
    if (end <= at)
        return {};
    for (const DueTimestamp& due : due_) {
        const auto splice = static_cast<std::size_t>(due.offset - heldOffset_);
        if (splice > at)
            if (std::string error = WriteAll(std::span(held_).subspan(at, splice - at)); !error.empty())
                return error;
        if (std::string error = WriteAll(TimestampBytes(due.time)); !error.empty())
            return error;
        // A frame's opening 0xC0 already on disk is written again after its
        // timestamp: two 0xC0 in a row only hold an empty frame.
        at = splice;
    }
    due_.clear();
    if (std::string error = WriteAll(std::span(held_).subspan(at, end - at)); !error.empty())
        return error;
    // On disk before any record of these frames shows.
    if (fd_ >= 0 && ::fdatasync(fd_) != 0 && errno != EINVAL)
        return WriteFailure(errno);
    // The last 0xC0 stays held: it opens the frame in progress, whose timestamp may still be due.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(end - 1));
    heldOffset_ += end - 1;
    firstWritten_ = true;
    return {};
}

std::string LiveSession::Disconnected()
{
    // Every complete frame is on disk with its closing 0xC0; what follows it never ends.
    Connected();
    return failure_;
}

std::string LiveSession::Finish()
{
    std::string error = Disconnected();
    if (fd_ >= 0) {
        if (error.empty() && ::fsync(fd_) != 0 && errno != EINVAL)
            error = WriteFailure(errno);
        if (::close(fd_) != 0 && error.empty())
            error = WriteFailure(errno);
        fd_ = -1;
    }
    return error;
}

}  // namespace qalix
