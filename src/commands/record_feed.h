// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "decoder/capture_decoder.h"
#include "store/record_store.h"

namespace qalix {

/// The bytes of one source, block after block in their order, into the
/// records of a store: the one hand-off from any byte source to the decoder.
/// Start a fresh feed for every source, so nothing of one reaches the next.
class RecordFeed {
public:
    explicit RecordFeed(RecordStore& store) : store_(store) {}

    /// Decodes `block` and appends every beacon it completes to the store.
    void Feed(std::span<const std::uint8_t> block)
    {
        DecodeCaptureBlock(decoder_, block, [this](const BeaconRecord& record) { store_.Append(record); });
    }

    const CaptureStats& Stats() const { return decoder_.stats; }

private:
    RecordStore& store_;
    CaptureDecoder decoder_;
};

}  // namespace qalix
