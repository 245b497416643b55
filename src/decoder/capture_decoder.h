// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "decoder/beacon_decoder.h"
#include "decoder/kiss_reader.h"

namespace qalix {

/// What one capture held; the window and the exporter both report it.
struct CaptureStats {
    std::uint64_t frames = 0;         ///< complete, non-empty frames
    std::uint64_t beacons = 0;        ///< frames that became records
    std::uint64_t timestamps = 0;     ///< ground-station timestamp frames
    std::uint64_t notAddressed = 0;   ///< frames of other stations
    std::uint64_t tooShort = 0;       ///< frames too short for an address or for the beacon fields
    std::uint64_t framingFaults = 0;  ///< frames with a bad escape or longer than kept
};

/// Reader and counts of one capture. Start a fresh one for every file.
struct CaptureDecoder {
    KissReader reader;
    CaptureStats stats;
};

/// Feeds the next block of a capture; calls `onBeacon(const BeaconRecord&)`
/// for every beacon that the block completes, in the order of the capture.
template <class OnBeacon>
void DecodeCaptureBlock(CaptureDecoder& decoder, std::span<const std::uint8_t> block, OnBeacon&& onBeacon)
{
    CaptureStats& stats = decoder.stats;
    FeedBytes(decoder.reader, block, [&](const KissFrame& frame) {
        ++stats.frames;
        if (frame.badEscape || frame.Oversized())
            ++stats.framingFaults;
        switch (ClassifyFrame(frame.bytes)) {
        case FrameFate::Beacon:
            ++stats.beacons;
            onBeacon(DecodeBeaconFields(frame.bytes));
            break;
        case FrameFate::Timestamp:
            ++stats.timestamps;
            break;
        case FrameFate::NotAddressed:
            ++stats.notAddressed;
            break;
        case FrameFate::TooShort:
            ++stats.tooShort;
            break;
        }
    });
}

}  // namespace qalix
