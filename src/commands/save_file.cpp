// SPDX-License-Identifier: MIT
#include "commands/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qalix {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// The file a path finally names, following symbolic links (also dangling ones,
// which then get created).
std::string ResolveLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            break;
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (!direct_)
            ::unlink(tempPath_.c_str());
    }
}

std::string AtomicFileWriter::Open()
{
    const std::string failure = "Cannot open " + path_ + " for writing: ";
    finalPath_ = ResolveLinks(path_);
    struct stat existing {};
    const bool exists = ::stat(finalPath_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failure + Reason(EISDIR);

    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe (/dev/null, /dev/stdout, a FIFO) takes the bytes as
        // they come; renaming a file over it would replace the device itself.
        fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            return failure + Reason(errno);
        direct_ = true;
        return {};
    }

    const std::filesystem::path target(finalPath_);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    tempPath_ = folder + "/." + target.filename().string() + ".XXXXXX";
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0)
        return failure + Reason(errno);
    // The new file keeps the old one's permissions, or gets those of any new file.
    ::fchmod(fd_, exists ? (existing.st_mode & 07777) : NewFileMode());
    return {};
}

std::string AtomicFileWriter::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            Discard();
            return "Cannot write " + path_ + ": " + Reason(error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::string AtomicFileWriter::Commit()
{
    if (direct_) {
        const int error = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return error == 0 ? std::string() : "Cannot write " + path_ + ": " + Reason(error);
    }
    // Some file systems report a full disk only when the data is flushed.
    int error = ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error != 0) {
        ::unlink(tempPath_.c_str());
        return "Cannot write " + path_ + ": " + Reason(error);
    }
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        error = errno;
        ::unlink(tempPath_.c_str());
        return "Cannot save " + path_ + ": " + Reason(error);
    }
    return {};
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ignored;
    return a == b || std::filesystem::equivalent(a, b, ignored);
}

std::string SaveFile(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer(path);
    std::string error = writer.Open();
    if (error.empty())
        error = writer.Write(bytes);
    if (error.empty())
        error = writer.Commit();
    return error;
}

}  // namespace qalix
