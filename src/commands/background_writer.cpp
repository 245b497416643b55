// SPDX-License-Identifier: MIT
#include "commands/background_writer.h"

#include <utility>

namespace qalix {

BackgroundWriter::BackgroundWriter(std::function<void(std::string_view)> write)
    : write_(std::move(write)), thread_([this] { Run(); })
{
}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundWriter::Write(TextBuffer& piece)
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        std::swap(piece, piece_);
        busy_ = true;
    }
    changed_.notify_all();
}

void BackgroundWriter::Flush()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void BackgroundWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || closing_; });
        if (!busy_)
            return;
        lock.unlock();
        write_(piece_.View());
        piece_.Clear();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace qalix
