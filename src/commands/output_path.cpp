// SPDX-License-Identifier: MIT
#include "commands/output_path.h"

#include <limits.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace qalix {

std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    // A slash at the very start keeps "/" as the folder, since cutting before it would leave an
    // empty folder; a trailing slash leaves an empty name, as "a/" gives "a" and "".
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::optional<int> OwnDescriptor(const std::string& path)
{
    const auto [folder, name] = SplitPath(path);
    char resolved[PATH_MAX];
    // realpath resolves links in the folder part, so "/dev/fd" and "/proc/self/fd" both arrive
    // below as "/proc/<pid>/fd"; an empty name or an unresolvable folder names no descriptor.
    if (name.empty() || ::realpath(folder.c_str(), resolved) == nullptr)
        return std::nullopt;
    const std::string real = resolved;
    if (real == "/dev") {
        for (const auto& [stream, fd] : {std::pair{"stdin", 0}, {"stdout", 1}, {"stderr", 2}}) {
            if (name == stream)
                return fd;
        }
        return std::nullopt;
    }
    // /dev/fd and /proc/self lead here.
    int fd = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
    // The number must take up the whole name, so "1x" fails because `end` stops at "x", and the
    // folder must be this process's own descriptor folder.
    if (real == "/proc/" + std::to_string(::getpid()) + "/fd" && error == std::errc() &&
        end == name.data() + name.size())
        return fd;
    return std::nullopt;
}

}  // namespace qalix
