// SPDX-License-Identifier: MIT
#include "commands/save_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "commands/file_access.h"
#include "commands/output_path.h"
#include "commands/path_text.h"
#include "commands/signal_cleanup.h"

namespace qalix {

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A hidden name for the new content beside the file, short enough for any name the file may have.
std::string TempName(const std::string& name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        for (unsigned char& r : random)
            r = static_cast<unsigned char>(std::rand());
    }
    std::string temp = "." + name.substr(0, NAME_MAX - 8) + ".";
    for (const unsigned char r : random)
        temp += kLetters[r % (sizeof kLetters - 1)];
    return temp;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard()
{
    if (!tempName_.empty())
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
    ForgetOnSignal(tempSlot_);
    tempSlot_ = -1;
    tempName_.clear();
    if (createdTarget_) {
        // The empty file that opening a dangling link made; nothing else to keep.
        struct stat created {}, opened {};
        if (::fstatat(folderFd_, name_.c_str(), &created, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(fd_, &opened) == 0 && SameInode(created, opened) && created.st_size == 0)
            ::unlinkat(folderFd_, name_.c_str(), 0);
        createdTarget_ = false;
    }
    ForgetOnSignal(createdSlot_);
    createdSlot_ = -1;
    Close(tempFd_);
    Close(folderFd_);
    if (ownsFd_)
        Close(fd_);
    fd_ = -1;
    mode_ = Mode::Closed;
}

std::string AtomicFileWriter::Open()
{
    const std::string failure = "Cannot open " + PrintablePath(path_) + " for writing: ";
    if (const std::optional<int> own = OwnDescriptor(path_)) {
        const int flags = ::fcntl(*own, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            return failure + Reason(EBADF);
        fd_ = *own;
        ownsFd_ = false;
        mode_ = Mode::Direct;
        return {};
    }
    struct stat atName {};
    if (::lstat(path_.c_str(), &atName) == 0)
        return OpenExisting(failure, S_ISLNK(atName.st_mode));
    if (errno != ENOENT)
        return failure + Reason(errno);
    return OpenNew(failure);
}

// Nothing, not even a link, has the name: the new file is made under it at the end.
std::string AtomicFileWriter::OpenNew(const std::string& failure)
{
    auto [folder, name] = SplitPath(path_);
    if (name.empty())
        return failure + Reason(path_.empty() ? ENOENT : EISDIR);
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat folderStat {};
    if (folderFd_ < 0 || ::fstat(folderFd_, &folderStat) != 0)
        return failure + Reason(errno);
    folder_ = std::move(folder);
    name_ = std::move(name);
    landing_ = Landing{folderStat.st_dev, folderStat.st_ino, name_};
    mode_ = Mode::Create;
    return OpenTemp(failure);
}

std::string AtomicFileWriter::OpenExisting(const std::string& failure, bool isLink)
{
    struct stat target {};
    const bool dangling = isLink && ::stat(path_.c_str(), &target) != 0 && errno == ENOENT;
    std::optional<HoldSignals> hold;  // a target created here is noted for removal before a signal may come
    if (dangling)
        hold.emplace();
    // Opened as the shell's `>` opens it, less the truncation: the kernel alone
    // decides whether a link may be followed and the file written. Only then
    // is the file that was opened looked up and replaced.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat opened {};
    if (fd_ < 0 || ::fstat(fd_, &opened) != 0)
        return failure + Reason(errno);
    if (!S_ISREG(opened.st_mode)) {
        // A device or a pipe takes the bytes as they come; renaming a file over
        // it would replace the device itself.
        mode_ = Mode::Direct;
        return {};
    }
    if (std::string error = FindFolder(opened); !error.empty())
        return failure + error;
    if (dangling) {
        createdTarget_ = true;
        createdSlot_ = RemoveOnSignal(folderFd_, name_);
    }
    landing_ = Landing{opened.st_dev, opened.st_ino, {}};
    if (opened.st_nlink > 1) {
        mode_ = Mode::InPlace;
        notice_ = PrintablePath(path_) +
                  " has other names (hard links): rewritten in place so that all of them show the new content, "
                  "not replaced atomically";
        std::string error = OpenTemp(failure);
        // Only the owner's eyes, as the content may be more private than the folder.
        if (error.empty() && ::fchmod(tempFd_, S_IRUSR | S_IWUSR) != 0)
            error = failure + Reason(errno);
        return error;
    }
    mode_ = Mode::Replace;
    if (std::string error = OpenTemp(failure); !error.empty())
        return error;
    if (const std::string error = CopyAccess(fd_, tempFd_); !error.empty())
        return "Cannot replace " + PrintablePath(path_) + ": " + error;
    return {};
}

// Finds the folder and name of the file open as fd_, wherever links led.
std::string AtomicFileWriter::FindFolder(const struct stat& opened)
{
    char real[PATH_MAX];
    const ssize_t length = ::readlink(DescriptorPath(fd_).c_str(), real, sizeof real - 1);
    std::string found = length > 0 && real[0] == '/' ? std::string(real, static_cast<std::size_t>(length)) : path_;
    auto [folder, name] = SplitPath(found);
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat atName {};
    if (folderFd_ < 0 || ::fstatat(folderFd_, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameInode(atName, opened))
        return "cannot tell which file it names, to replace it (is /proc mounted?)";
    folder_ = std::move(folder);
    name_ = std::move(name);
    return {};
}

std::string AtomicFileWriter::OpenTemp(const std::string& failure)
{
    // Unnamed while it is written, where the file system allows: nothing is
    // left behind if the program is killed. It is named at the end through
    // /proc, so without /proc it gets a name from the start.
    tempFd_ = ::openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    struct stat linkable {};
    if (tempFd_ >= 0 && ::stat(DescriptorPath(tempFd_).c_str(), &linkable) == 0)
        return {};
    const int error = errno;
    Close(tempFd_);
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT)
        return failure + "cannot create a temporary file in " + PrintablePath(folder_) + ": " + Reason(error);
    const HoldSignals hold;  // named and noted for removal at once
    for (int attempt = 0; attempt < 100 && tempFd_ < 0; ++attempt) {
        tempName_ = TempName(name_);
        tempFd_ = ::openat(folderFd_, tempName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (tempFd_ < 0 && errno != EEXIST)
            break;
    }
    if (tempFd_ < 0) {
        const int openError = errno;
        tempName_.clear();
        return failure + "cannot create a temporary file in " + PrintablePath(folder_) + ": " + Reason(openError);
    }
    tempSlot_ = RemoveOnSignal(folderFd_, tempName_);
    return {};
}

std::string AtomicFileWriter::Write(std::string_view bytes)
{
    if (mode_ == Mode::Direct ? WriteAll(fd_, bytes) : WriteTemp(bytes))
        return {};
    const int error = errno;
    Discard();
    return "Cannot write " + PrintablePath(path_) + ": " + Reason(error);
}

// Writes into the temporary file and starts its way to the disk as it grows, so
// the flush before the rename has little left to wait for on large outputs.
bool AtomicFileWriter::WriteTemp(std::string_view bytes)
{
    if (!WriteAll(tempFd_, bytes))
        return false;
    written_ += bytes.size();
    constexpr std::uint64_t kWriteBackStep = 8 << 20;
    if (written_ - writtenBack_ >= kWriteBackStep) {
        // Only a hint: where the file system cannot, the flush at the end does it all.
        ::sync_file_range(tempFd_, static_cast<off64_t>(writtenBack_), static_cast<off64_t>(written_ - writtenBack_),
                          SYNC_FILE_RANGE_WRITE);
        writtenBack_ = written_;
    }
    return true;
}

// Gives the unnamed temporary file a name beside the file, for the rename.
std::string AtomicFileWriter::NameTemp()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempName(name_);
        if (::linkat(AT_FDCWD, DescriptorPath(tempFd_).c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempName_ = std::move(name);
            return {};
        }
        if (errno != EEXIST)
            return Reason(errno);
    }
    return Reason(EEXIST);
}

// Moves the new content into place. Signals wait meanwhile: an interruption
// leaves either the old file and no temporary one, or the new file.
std::string AtomicFileWriter::MoveIntoPlace()
{
    const HoldSignals hold;
    if (tempName_.empty()) {
        if (std::string reason = NameTemp(); !reason.empty())
            return reason;
    }
    if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0)
        return Reason(errno);
    tempName_.clear();  // it is the file now
    ForgetOnSignal(tempSlot_);
    tempSlot_ = -1;
    createdTarget_ = false;
    ForgetOnSignal(createdSlot_);
    createdSlot_ = -1;
    return {};
}

std::string AtomicFileWriter::CopyTempInPlace()
{
    if (::ftruncate(fd_, 0) != 0)
        return Reason(errno);
    char block[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(tempFd_, block, sizeof block, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(fd_, {block, static_cast<std::size_t>(n)})))
            return Reason(errno);
        if (n == 0)
            break;
        offset += n;
    }
    return ::fsync(fd_) == 0 ? std::string() : Reason(errno);
}

std::string AtomicFileWriter::Commit()
{
    const std::string path = PrintablePath(path_);
    std::string error;
    if (mode_ == Mode::Closed) {
        error = "Cannot write " + path + ": " + Reason(EBADF);
    } else if (mode_ == Mode::Direct) {
        if (ownsFd_ && ::close(fd_) != 0)
            error = "Cannot write " + path + ": " + Reason(errno);
        fd_ = -1;
    } else if (::fsync(tempFd_) != 0) {  // some file systems report a full disk only here
        error = "Cannot write " + path + ": " + Reason(errno);
    } else if (mode_ == Mode::InPlace) {
        if (std::string reason = CopyTempInPlace(); !reason.empty())
            error = "Cannot write " + path + ": " + reason +
                    " (rewritten in place for its other names, it may now be incomplete)";
    } else if (std::string reason = MoveIntoPlace(); !reason.empty()) {
        error = "Cannot save " + path + ": " + reason;
    }
    if (!error.empty())
        notice_.clear();
    Discard();
    return error;
}

bool AtomicFileWriter::Replaces(const std::string& path) const
{
    if (!landing_)
        return false;
    struct stat file {}, folder {};
    if (::stat(path.c_str(), &file) == 0 && *landing_ == Landing{file.st_dev, file.st_ino, {}})
        return true;
    const auto [folderPath, name] = SplitPath(path);
    return ::stat(folderPath.c_str(), &folder) == 0 && *landing_ == Landing{folder.st_dev, folder.st_ino, name};
}

bool AtomicFileWriter::SameOutput(const AtomicFileWriter& other) const
{
    return landing_ && other.landing_ && *landing_ == *other.landing_;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ignored;
    return a == b || std::filesystem::equivalent(a, b, ignored);
}

std::string SaveFile(const std::string& path, std::string_view bytes, std::string* notice)
{
    AtomicFileWriter writer(path);
    std::string error = writer.Open();
    if (error.empty())
        error = writer.Write(bytes);
    if (error.empty())
        error = writer.Commit();
    if (notice != nullptr)
        *notice = writer.Notice();
    return error;
}

}  // namespace qalix
