// SPDX-License-Identifier: MIT
#include "decoder/duplicate_index.h"

#include <algorithm>

namespace qalix {

namespace {

std::uint64_t HashOf(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

}  // namespace

std::optional<std::uint64_t> DuplicateIndex::Find(std::span<const std::uint8_t> bytes, std::uint64_t time) const
{
    const auto found = byHash_.find(HashOf(bytes));
    if (found == byHash_.end())
        return std::nullopt;
    for (const Taken& taken : found->second) {
        const std::uint64_t apart = taken.time > time ? taken.time - time : time - taken.time;
        if (apart <= kDuplicateWindowMs && taken.size == bytes.size() &&
            std::equal(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(taken.at)))
            return taken.record;
    }
    return std::nullopt;
}

void DuplicateIndex::Add(std::span<const std::uint8_t> bytes, std::uint64_t time, std::uint64_t record)
{
    byHash_[HashOf(bytes)].push_back({bytes_.size(), bytes.size(), time, record});
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

}  // namespace qalix
