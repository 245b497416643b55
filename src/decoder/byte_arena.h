// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace qalix {

/// Keeps copies of many short byte strings (frames) in large chunks: no
/// allocation per frame, and nothing kept moves while the arena lives.
class ByteArena {
public:
    /// A copy of `bytes` (at most kChunkSize of them), valid while the arena lives.
    std::span<const std::uint8_t> Store(std::span<const std::uint8_t> bytes)
    {
        if (bytes.size() > kChunkSize - used_) {
            chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize));
            used_ = 0;
        }
        std::uint8_t* to = chunks_.back().get() + used_;
        if (!bytes.empty())
            std::memcpy(to, bytes.data(), bytes.size());
        used_ += bytes.size();
        return {to, bytes.size()};
    }

private:
    static constexpr std::size_t kChunkSize = 1 << 20;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t used_ = kChunkSize;
};

}  // namespace qalix
