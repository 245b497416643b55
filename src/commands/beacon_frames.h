// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "decoder/capture_decoder.h"

namespace qalix {

/// Copies of beacon frames, up to the last byte a field reads, with their
/// reception times: beacons kept for their CSV lines to be written later,
/// in another thread, after the reader has moved on.
class BeaconFrames {
public:
    void Add(const ReceivedBeacon& beacon)
    {
        const std::size_t kept = std::min(beacon.bytes.size(), kBeaconBytesKept);
        bytes_.insert(bytes_.end(), beacon.bytes.begin(), beacon.bytes.begin() + static_cast<std::ptrdiff_t>(kept));
        ends_.push_back(bytes_.size());
        times_.push_back(beacon.receptionTime);
    }

    std::size_t Count() const { return ends_.size(); }
    /// Bytes held, to tell when to hand them on.
    std::size_t Size() const { return bytes_.size(); }

    /// Beacon `i`; its bytes are valid until the next Add or Clear.
    ReceivedBeacon operator[](std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {{bytes_.data() + begin, ends_[i] - begin}, times_[i], {}};
    }

    void Clear()
    {
        bytes_.clear();
        ends_.clear();
        times_.clear();
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> ends_;
    std::vector<std::optional<std::uint64_t>> times_;
};

}  // namespace qalix
