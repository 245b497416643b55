// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "decoder/beacon_decoder.h"
#include "decoder/kiss_reader.h"
#include "decoder/reception_time.h"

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

/// Reader and counts of one capture. Start a fresh one for every file, so
/// nothing of one file reaches the next.
struct CaptureDecoder {
    KissReader reader;
    CaptureStats stats;
    /// Time of a timestamp frame read since the last data frame.
    std::optional<std::uint64_t> pendingTime;
};

/// Observes nothing; the default frame observer of DecodeCaptureBlock.
struct IgnoreFrames {
    void operator()(const KissFrame&, FrameFate, const std::optional<std::uint64_t>&) const {}
};

/// A beacon frame as the capture holds it (command byte first), with the time
/// of the timestamp frame read since the previous data frame, if any.
struct ReceivedBeacon {
    std::span<const std::uint8_t> bytes;
    std::optional<std::uint64_t> receptionTime;
};

/// Feeds the next block of a capture; calls `onBeacon(const ReceivedBeacon&)`
/// for every beacon frame that the block completes, in the order of the
/// capture, and `onFrame(const KissFrame&, FrameFate, receptionTime)` for every
/// frame before that. The beacon's bytes are valid during the call only.
template <class OnBeacon, class OnFrame = IgnoreFrames>
void ScanCaptureBlock(CaptureDecoder& decoder, std::span<const std::uint8_t> block, OnBeacon&& onBeacon,
                      OnFrame&& onFrame = {})
{
    CaptureStats& stats = decoder.stats;
    FeedBytes(decoder.reader, block, [&](const KissFrame& frame) {
        ++stats.frames;
        if (frame.badEscape || frame.Oversized())
            ++stats.framingFaults;
        const FrameFate fate = ClassifyFrame(frame.bytes);
        onFrame(frame, fate, decoder.pendingTime);
        if (fate == FrameFate::Timestamp) {
            ++stats.timestamps;
            if (auto time = TimestampOf(frame.bytes))
                decoder.pendingTime = time;
            return;
        }
        const std::optional<std::uint64_t> receptionTime = decoder.pendingTime;
        decoder.pendingTime.reset();  // a time never carries past the frame it came with
        switch (fate) {
        case FrameFate::Beacon:
            ++stats.beacons;
            onBeacon(ReceivedBeacon{frame.bytes, receptionTime});
            break;
        case FrameFate::NotAddressed:
            ++stats.notAddressed;
            break;
        case FrameFate::TooShort:
            ++stats.tooShort;
            break;
        case FrameFate::Timestamp:
            break;
        }
    });
}

/// The record of a received beacon, its reception time included.
inline BeaconRecord DecodeBeacon(const ReceivedBeacon& beacon)
{
    BeaconRecord record = DecodeBeaconFields(beacon.bytes);
    record.receptionTime = beacon.receptionTime;
    return record;
}

/// ScanCaptureBlock that calls `onBeacon(const BeaconRecord&)` with every
/// beacon decoded.
template <class OnBeacon, class OnFrame = IgnoreFrames>
void DecodeCaptureBlock(CaptureDecoder& decoder, std::span<const std::uint8_t> block, OnBeacon&& onBeacon,
                        OnFrame&& onFrame = {})
{
    auto decode = [&onBeacon](const ReceivedBeacon& beacon) { onBeacon(DecodeBeacon(beacon)); };
    ScanCaptureBlock(decoder, block, decode, std::forward<OnFrame>(onFrame));
}

/// The frame that the capture left open at its end, if it holds any byte.
inline std::optional<KissFrame> UnterminatedFrame(const CaptureDecoder& decoder)
{
    const KissReader& r = decoder.reader;
    if (!r.inFrame || r.frameLength == 0)
        return std::nullopt;
    return KissFrame{{r.frameBuffer.data(), std::min(r.frameLength, kFrameCapacity)}, r.frameLength,
                     r.frameOffset, r.badEscape || r.escapePending};
}

}  // namespace qalix
