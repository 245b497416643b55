// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "decoder/byte_arena.h"

namespace qalix {

/// Frames received by several stations differ in nothing but their time:
/// the same bytes within this many milliseconds are one transmission.
inline constexpr std::uint64_t kDuplicateWindowMs = 60'000;

/// The beacons of text logs taken so far in one command, to tell a frame that
/// another station received too.
class DuplicateIndex {
public:
    /// The record number of a beacon taken before with the same bytes and a
    /// time within kDuplicateWindowMs of `time`, if there is one.
    std::optional<std::uint64_t> Find(std::span<const std::uint8_t> bytes, std::uint64_t time) const;
    void Add(std::span<const std::uint8_t> bytes, std::uint64_t time, std::uint64_t record);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Taken {
        std::span<const std::uint8_t> bytes;  // in arena_
        std::uint64_t time;
        std::uint64_t record;
        std::uint32_t next;  // the next taken beacon of the same hash, or kNone
    };
    ByteArena arena_;
    std::vector<Taken> taken_;
    // The latest taken beacon of each hash; the others are chained from it,
    // so the index costs no allocation per beacon.
    std::unordered_map<std::uint64_t, std::uint32_t> latestByHash_;
};

}  // namespace qalix
