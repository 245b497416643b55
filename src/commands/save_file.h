// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace qalix {

/// Writes a file in pieces into a temporary file beside it and renames that
/// over the file only when every byte reached the disk: a failure leaves any
/// old file whole. A symbolic link is followed and its target replaced; a
/// device or pipe is written to directly.
/// Messages name the path and the system's reason.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {}
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    /// Returns "" or "Cannot open <path> for writing: <reason>".
    std::string Open();
    /// Returns "" or "Cannot write <path>: <reason>".
    std::string Write(std::string_view bytes);
    /// Returns "" or "Cannot write <path>: <reason>" / "Cannot save <path>: <reason>".
    std::string Commit();

private:
    void Discard();

    std::string path_;       // as the user named it, for messages
    std::string finalPath_;  // the file that gets replaced: the link's target for a link
    std::string tempPath_;
    int fd_ = -1;
    bool direct_ = false;  // writing straight into a device or pipe
};

/// True when both paths name one file, also through links or another spelling:
/// an output that would replace an input is refused with this.
bool SameFile(const std::string& a, const std::string& b);

/// Replaces `path` with `bytes`; returns "" or a message naming the path and the reason.
std::string SaveFile(const std::string& path, std::string_view bytes);

}  // namespace qalix
