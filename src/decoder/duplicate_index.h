// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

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
    struct Taken {
        std::size_t at;  // into bytes_
        std::size_t size;
        std::uint64_t time;
        std::uint64_t record;
    };
    std::vector<std::uint8_t> bytes_;
    std::unordered_map<std::uint64_t, std::vector<Taken>> byHash_;
};

}  // namespace qalix
