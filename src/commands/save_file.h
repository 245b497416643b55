// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

namespace qalix {

/// Writes an output where the shell's `> FILE` would be allowed to, without
/// ever leaving it half written or changing who may use it:
/// - a file is opened as the shell opens it, so the kernel's checks apply
///   (permissions, links planted in sticky folders, link loops); the new
///   content goes to a temporary file in the file's folder, which takes the old
///   file's owner, group, permissions and ACL (or, for a new file, what any new
///   file there gets) and replaces it only when every byte reached the disk;
/// - a file with several names (hard links) is rewritten in place once the
///   new content is complete, so every name sees it (Notice() says so);
/// - a device, a pipe, or a path naming one of the program's own descriptors
///   (/dev/stdout, /dev/fd/N) is written straight through.
/// The temporary file has no name while it is written where the file system
/// allows it, and is removed if SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the
/// program. Messages name the path (unprintable bytes escaped) and the reason.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {}
    /// Discards an output not committed: an old file stays as it was.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    /// Returns "" or "Cannot open <path> for writing: <reason>" or
    /// "Cannot replace <path>: its <owner…> cannot be kept: <reason>".
    std::string Open();
    /// Returns "" or "Cannot write <path>: <reason>".
    std::string Write(std::string_view bytes);
    /// Returns "" or "Cannot write <path>: <reason>" / "Cannot save <path>: <reason>".
    std::string Commit();
    /// After Commit: "" or a note for the user, such as a file rewritten in place.
    const std::string& Notice() const { return notice_; }

    /// After Open: true when the file `path` names (following links) is the one
    /// this output replaces, or the name it creates.
    bool Replaces(const std::string& path) const;
    /// After Open of both: true when both outputs land on the same file.
    bool SameOutput(const AtomicFileWriter& other) const;

private:
    enum class Mode { Closed, Direct, Replace, Create, InPlace };
    // The file an output lands on: device and inode of a file it replaces, or
    // the folder's and the name of one it creates.
    struct Landing {
        dev_t dev;
        ino_t ino;
        std::string newName;
        bool operator==(const Landing&) const = default;
    };

    std::string OpenNew(const std::string& failure);
    std::string OpenExisting(const std::string& failure, bool isLink);
    std::string FindFolder(const struct stat& opened);
    std::string OpenTemp(const std::string& failure);
    bool WriteTemp(std::string_view bytes);
    std::string NameTemp();
    std::string MoveIntoPlace();
    std::string CopyTempInPlace();
    void Discard();

    std::string path_;       // as the user named it
    Mode mode_ = Mode::Closed;
    int fd_ = -1;            // the output as the shell would open it, or an own descriptor
    bool ownsFd_ = true;     // false for an own descriptor such as standard output
    int folderFd_ = -1;      // the folder of the file replaced or created
    std::string folder_;     // its path, for messages
    std::string name_;       // the file's name in that folder
    int tempFd_ = -1;        // the new content
    std::uint64_t written_ = 0;       // bytes of it written so far
    std::uint64_t writtenBack_ = 0;   // bytes of it already on their way to the disk
    std::string tempName_;   // its name in the folder; "" while it has none
    int tempSlot_ = -1;      // removal on a signal, while it has a name
    bool createdTarget_ = false;  // opening a dangling link created its target
    int createdSlot_ = -1;
    std::optional<Landing> landing_;
    std::string notice_;
};

/// True when both paths name one file, also through links or another spelling;
/// the window refuses with it a report that would replace its capture.
bool SameFile(const std::string& a, const std::string& b);

/// Replaces `path` with `bytes` as AtomicFileWriter does; returns "" or a
/// message naming the path and the reason. A note for the user (see
/// AtomicFileWriter::Notice) goes to `notice` when given.
std::string SaveFile(const std::string& path, std::string_view bytes, std::string* notice = nullptr);

}  // namespace qalix
