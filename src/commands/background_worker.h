// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace qalix {

/// Works through pieces of output in a second thread while the caller makes
/// the next piece: with two cores, making the CSV lines and copying them into
/// the page cache overlap the reading. At most one piece is worked on at a
/// time, so memory stays bounded. `Piece` is default-constructible and swappable.
template <class Piece>
class BackgroundWorker {
public:
    /// `work` is called in the second thread, one piece at a time, in the order
    /// handed over; it leaves the piece empty for reuse.
    explicit BackgroundWorker(std::function<void(Piece&)> work) : work_(std::move(work)), thread_([this] { Run(); })
    {
    }

    /// Works through what was handed over, then ends the thread.
    ~BackgroundWorker()
    {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !busy_; });
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    /// Takes `piece` and leaves an empty one in its place; waits while the
    /// previous piece is still being worked on.
    void Hand(Piece& piece)
    {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !busy_; });
            std::swap(piece, piece_);
            busy_ = true;
        }
        changed_.notify_all();
    }

    /// Hand, if the previous piece is done; returns false, and keeps `piece`, if not.
    bool TryHand(Piece& piece)
    {
        {
            std::lock_guard lock(mutex_);
            if (busy_)
                return false;
            std::swap(piece, piece_);
            busy_ = true;
        }
        changed_.notify_all();
        return true;
    }

    /// Waits until every piece handed over is worked through.
    void Flush()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return busy_ || closing_; });
            if (!busy_)
                return;
            lock.unlock();
            work_(piece_);
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::function<void(Piece&)> work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Piece piece_;  // being worked on while busy_
    bool busy_ = false;
    bool closing_ = false;
    std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace qalix
