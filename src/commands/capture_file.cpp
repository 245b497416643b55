// SPDX-License-Identifier: MIT
#include "commands/capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "commands/path_text.h"

namespace qalix {

namespace {

std::string ReadError(const std::string& path, int error)
{
    return "Cannot read " + PrintablePath(path) + ": " + std::strerror(error);
}

}  // namespace

std::string ReadCaptureFile(const std::string& path,
                            const std::function<bool(std::span<const std::uint8_t>)>& onBlock)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ReadError(path, errno);
    std::vector<std::uint8_t> block(kCaptureBlockSize);
    std::string error;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = ReadError(path, errno);  // a folder ends here with "Is a directory"
            break;
        }
        if (n == 0 || !onBlock({block.data(), static_cast<std::size_t>(n)}))
            break;
    }
    ::close(fd);
    return error;
}

}  // namespace qalix
