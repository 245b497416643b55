// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "commands/text_buffer.h"

namespace qalix {

/// Writes pieces of output in a second thread while the caller makes the next
/// piece: copying into the page cache then costs the caller nothing. At most
/// one piece is being written at a time, so memory stays bounded.
class BackgroundWriter {
public:
    /// `write` is called in the second thread, one piece at a time, in order.
    explicit BackgroundWriter(std::function<void(std::string_view)> write);
    /// Writes what was handed over, then ends the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    /// Takes `piece` for writing and leaves an empty buffer in its place;
    /// waits while the previous piece is still being written.
    void Write(TextBuffer& piece);
    /// Waits until every piece handed over is written.
    void Flush();

private:
    void Run();

    std::function<void(std::string_view)> write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    TextBuffer piece_;     // being written while busy_
    bool busy_ = false;
    bool closing_ = false;
    std::thread thread_;   // last: starts once the rest is ready
};

}  // namespace qalix
