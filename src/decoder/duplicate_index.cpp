// SPDX-License-Identifier: MIT
#include "decoder/duplicate_index.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace qalix {

namespace {

// The start of a beacon (addresses, command counter, uptime) tells one
// transmission from the next; equal starts are told apart by comparing all bytes.
constexpr std::size_t kHashedBytes = 64;

std::uint64_t HashOf(std::span<const std::uint8_t> bytes)
{
    const std::size_t hashed = std::min(bytes.size(), kHashedBytes);
    return std::hash<std::string_view>{}({reinterpret_cast<const char*>(bytes.data()), hashed}) ^ bytes.size();
}

}  // namespace

std::optional<std::uint64_t> DuplicateIndex::Find(std::span<const std::uint8_t> bytes, std::uint64_t time) const
{
    const auto found = latestByHash_.find(HashOf(bytes));
    if (found == latestByHash_.end())
        return std::nullopt;
    for (std::uint32_t i = found->second; i != kNone; i = taken_[i].next) {
        const Taken& taken = taken_[i];
        const std::uint64_t apart = taken.time > time ? taken.time - time : time - taken.time;
        if (apart <= kDuplicateWindowMs && std::ranges::equal(bytes, taken.bytes))
            return taken.record;
    }
    return std::nullopt;
}

void DuplicateIndex::Add(std::span<const std::uint8_t> bytes, std::uint64_t time, std::uint64_t record)
{
    const auto index = static_cast<std::uint32_t>(taken_.size());
    auto [latest, added] = latestByHash_.try_emplace(HashOf(bytes), index);
    taken_.push_back({arena_.Store(bytes), time, record, added ? kNone : latest->second});
    latest->second = index;
}

}  // namespace qalix
