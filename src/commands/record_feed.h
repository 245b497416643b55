// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "decoder/capture_decoder.h"
#include "store/record_store.h"

namespace qalix {

/// The bytes of one source, block after block in their order, into the
/// records of a store: the one hand-off from any byte source to the decoder.
/// Start a fresh feed for every source, so nothing of one reaches the next;
/// the sources of one command share `sequence`.
class RecordFeed {
public:
    RecordFeed(RecordStore& store, RecordSequence& sequence) : store_(store), decoder_(&sequence) {}

    /// Decodes `block` and appends every beacon it completes to the store.
    void Feed(std::span<const std::uint8_t> block)
    {
        DecodeCaptureBlock(decoder_, block, [this](const BeaconRecord& record) { store_.Append(record); });
    }
    /// The source has ended: a text log's frames are taken now.
    void Finish()
    {
        FinishCapture(decoder_, [this](const BeaconRecord& record) { store_.Append(record); });
    }

    const CaptureStats& Stats() const { return decoder_.stats; }

private:
    RecordStore& store_;
    CaptureDecoder decoder_;
};

}  // namespace qalix
