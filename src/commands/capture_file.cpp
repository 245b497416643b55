// SPDX-License-Identifier: MIT
#include "commands/capture_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/path_text.h"

namespace qalix {

namespace {

std::string ReadError(const std::string& path, int error)
{
    return "Cannot read " + PrintablePath(path) + ": " + std::strerror(error);
}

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
    CaptureFile file;
    if (std::string error = file.Open(path); !error.empty())
        return error;
    for (;;) {
        const CaptureFile::Block block = file.ReadBlock();
        switch (block.status) {
        case CaptureFile::Status::Data:
            if (!onBlock(block.bytes))
                return {};
            break;
        case CaptureFile::Status::WouldBlock:
            file.WaitReadable(-1);
            break;
        case CaptureFile::Status::End:
            return {};
        case CaptureFile::Status::Error:
            return file.Error();
        }
    }
}

}  // namespace qalix
