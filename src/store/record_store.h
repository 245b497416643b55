// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qalix {

/// Number of beacon fields; field numbers run from 1 to kFieldCount.
inline constexpr int kFieldCount = 33;

/// Bytes of a beacon frame that its fields are read from: up to the last
/// field's position (the catalogue checks it).
inline constexpr std::size_t kBeaconBytesKept = 225;

/// One decoded beacon: the engineering values of fields 1 to 33. A field
/// has no value when its bytes lay beyond the frame's end or its raw byte
/// has no calibration entry.
struct BeaconRecord {
    std::array<std::optional<double>, kFieldCount> values{};
    /// Milliseconds since 1970-01-01 UTC of the timestamp frame that the ground
    /// station wrote right before the beacon, if it wrote one.
    std::optional<std::uint64_t> receptionTime;
    /// The first frameLength bytes of the frame the values were decoded from,
    /// so that the CSV can make its texts from the bytes; no bytes for a record
    /// made up from values.
    std::array<std::uint8_t, kBeaconBytesKept> frame{};
    std::uint16_t frameLength = 0;
    /// The station that received it, where the capture names one.
    std::string station;

    std::span<const std::uint8_t> FrameBytes() const { return {frame.data(), frameLength}; }
    const std::optional<double>& Value(int field) const { return values[static_cast<std::size_t>(field - 1)]; }
    std::optional<double>& Value(int field) { return values[static_cast<std::size_t>(field - 1)]; }
    bool operator==(const BeaconRecord&) const = default;
};

/// The records of the current Open command, at most Capacity() of them.
/// Beacons beyond the capacity are counted, not stored.
class RecordStore {
public:
    /// The window's limit unless the operator asks for more.
    static constexpr int kCapacity = 1000;

    explicit RecordStore(int capacity = kCapacity) : capacity_(capacity)
    {
        records_.reserve(static_cast<std::size_t>(std::min(capacity, kCapacity)));
    }

    /// Starts a new record sequence: no record, nothing left out.
    void Reset()
    {
        records_.clear();
        leftOut_ = 0;
    }

    /// Stores `record` as record RecordCount() + 1; returns false and counts
    /// it as left out when the store is full.
    bool Append(const BeaconRecord& record)
    {
        if (RecordCount() >= capacity_) {
            ++leftOut_;
            return false;
        }
        records_.push_back(record);
        return true;
    }

    int Capacity() const { return capacity_; }
    int RecordCount() const { return static_cast<int>(records_.size()); }
    /// Beacons of this sequence that found no free slot.
    std::uint64_t LeftOut() const { return leftOut_; }
    /// Record number `k`, 1 to RecordCount().
    const BeaconRecord& Record(int k) const { return records_.at(static_cast<std::size_t>(k - 1)); }

private:
    int capacity_;
    std::vector<BeaconRecord> records_;
    std::uint64_t leftOut_ = 0;
};

}  // namespace qalix
