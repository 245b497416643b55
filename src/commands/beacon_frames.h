// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "decoder/capture_decoder.h"

namespace qalix {

/// Copies of beacon frames, up to the last byte a field reads, with their
/// reception times: beacons kept for their CSV lines to be written later,
/// in another thread, after the reader has moved on. Each beacon takes one
/// slot of fixed size, so that keeping one is a single copy.
class BeaconFrames {
public:
    void Add(const ReceivedBeacon& beacon)
    {
        if (count_ == capacity_)
            Grow();
        Slot& slot = slots_[count_++];
        slot.size = static_cast<std::uint16_t>(std::min(beacon.bytes.size(), kBeaconBytesKept));
        slot.timed = beacon.receptionTime.has_value();
        slot.time = beacon.receptionTime.value_or(0);
        detail::CopyBytes(slot.bytes.data(), beacon.bytes.data(), slot.size);  // not `rep movs`
    }

    std::size_t Count() const { return count_; }
    /// Bytes held, to tell when to hand them on.
    std::size_t Size() const { return count_ * sizeof(Slot); }

    /// Beacon `i`; its bytes are valid until the next Add or Clear.
    ReceivedBeacon operator[](std::size_t i) const
    {
        const Slot& slot = slots_[i];
        return {{slot.bytes.data(), slot.size},
                slot.timed ? std::optional<std::uint64_t>(slot.time) : std::nullopt,
                {}};
    }

    void Clear() { count_ = 0; }

private:
    struct Slot {
        std::uint64_t time;
        std::uint16_t size;
        bool timed;
        std::array<std::uint8_t, kBeaconBytesKept> bytes;
    };

    void Grow()
    {
        const std::size_t capacity = std::max<std::size_t>(2 * capacity_, 256);
        auto slots = std::make_unique_for_overwrite<Slot[]>(capacity);
        std::copy_n(slots_.get(), count_, slots.get());
        slots_ = std::move(slots);
        capacity_ = capacity;
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace qalix
