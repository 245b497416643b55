// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>

class QSaveFile;

namespace qalix {

/// Writes a file in pieces and puts it in place only when every byte was
/// written: a failure leaves any old file whole. A symbolic link is followed
/// and its target replaced. Messages name the path and the system's reason.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();

    /// Returns "" or "Cannot open <path> for writing: <reason>".
    std::string Open();
    /// Returns "" or "Cannot write <path>: <reason>".
    std::string Write(std::string_view bytes);
    /// Returns "" or "Cannot save <path>: <reason>".
    std::string Commit();

private:
    std::string path_;
    std::unique_ptr<QSaveFile> file_;
};

/// Replaces `path` with `bytes`; returns "" or a message naming the path and the reason.
std::string SaveFile(const std::string& path, std::string_view bytes);

}  // namespace qalix
