// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "decoder/beacon_decoder.h"
#include "decoder/duplicate_index.h"
#include "decoder/kiss_reader.h"
#include "decoder/reception_time.h"
#include "decoder/text_frame_log.h"

namespace qalix {

/// What one capture held; the window and the exporter both report it.
struct CaptureStats {
    std::uint64_t frames = 0;           ///< complete, non-empty frames
    std::uint64_t beacons = 0;          ///< frames that became records
    std::uint64_t timestamps = 0;       ///< ground-station timestamp frames
    std::uint64_t notAddressed = 0;     ///< frames of other stations
    std::uint64_t tooShort = 0;         ///< frames too short for an address or for the beacon fields
    std::uint64_t framingFaults = 0;    ///< frames with a bad escape or longer than kept
    bool textLog = false;               ///< the capture was read as a text frame log
    std::uint64_t unreadableLines = 0;  ///< text logs: lines that are no frame line
    std::uint64_t duplicates = 0;       ///< text logs: beacons another station's line gave already
};

/// What the captures of one command share: record numbers run on from one
/// capture to the next, and beacons of text logs are taken once however
/// many stations received them.
struct RecordSequence {
    std::uint64_t beaconsTaken = 0;
    bool keepDuplicates = false;
    DuplicateIndex duplicates;
};

/// What became of one frame (or unreadable line), for whoever lists them.
struct FrameReport {
    const KissFrame& frame;
    FrameFate fate;
    const std::optional<std::uint64_t>& receptionTime;
    std::uint64_t line;    ///< its line in a text log; 0 in a KISS capture
    std::uint64_t record;  ///< Beacon: its record number; Duplicate: the record it repeats
    bool timeOfArrival = false;  ///< a data frame without a timestamp frame, timed by its arrival
};

/// Reader and counts of one capture. Start a fresh one for every file, so
/// nothing of one file reaches the next; hand every one of a command the
/// same RecordSequence.
struct CaptureDecoder {
    explicit CaptureDecoder(RecordSequence* sequence = nullptr, CaptureFormat format = CaptureFormat::Undecided)
        : format(format), sequence(sequence ? sequence : &ownSequence)
    {
    }
    CaptureDecoder(const CaptureDecoder&) = delete;
    CaptureDecoder& operator=(const CaptureDecoder&) = delete;

    CaptureFormat format;
    std::vector<std::uint8_t> head;  ///< the first bytes, until they tell the format
    KissReader reader;
    LineSplitter lines;
    TextLogFrames textFrames;
    FrameLine scratchLine;
    CaptureStats stats;
    /// Time of a timestamp frame read since the last data frame.
    std::optional<std::uint64_t> pendingTime;
    /// Reception time of data frames that come without a timestamp frame: a
    /// live stream's local clock when the block arrived; none for files.
    std::optional<std::uint64_t> arrivalTime;
    RecordSequence ownSequence;
    RecordSequence* sequence;
};

/// Observes nothing; the default frame observer of DecodeCaptureBlock.
struct IgnoreFrames {
    void operator()(const FrameReport&) const {}
};

/// A beacon frame as the capture holds it (command byte first), with its
/// reception time and receiving station where the capture tells them.
struct ReceivedBeacon {
    std::span<const std::uint8_t> bytes;
    std::optional<std::uint64_t> receptionTime;
    std::string_view station;
};

/// The record of a received beacon, its reception time and station included.
inline BeaconRecord DecodeBeacon(const ReceivedBeacon& beacon)
{
    BeaconRecord record = DecodeBeaconFields(beacon.bytes);
    record.receptionTime = beacon.receptionTime;
    record.station = beacon.station;
    return record;
}

namespace detail {

// Every frame of every source ends here: a KISS frame, a frame line of a text log.
template <class OnBeacon, class OnFrame>
void TakeFrame(CaptureDecoder& decoder, const KissFrame& frame, std::uint64_t line, std::string_view station,
               OnBeacon& onBeacon, OnFrame& onFrame)
{
    CaptureStats& stats = decoder.stats;
    RecordSequence& sequence = *decoder.sequence;
    ++stats.frames;
    if (frame.badEscape || frame.Oversized())
        ++stats.framingFaults;
    const FrameFate fate = ClassifyFrame(frame.bytes);
    if (fate == FrameFate::Timestamp) {
        onFrame(FrameReport{frame, fate, decoder.pendingTime, line, 0});
        ++stats.timestamps;
        if (auto time = TimestampOf(frame.bytes))
            decoder.pendingTime = time;
        return;
    }
    const bool timeOfArrival = !decoder.pendingTime && decoder.arrivalTime;
    const std::optional<std::uint64_t> receptionTime = timeOfArrival ? decoder.arrivalTime : decoder.pendingTime;
    decoder.pendingTime.reset();  // a time never carries past the frame it came with
    switch (fate) {
    case FrameFate::Beacon: {
        // Several stations' lines of one transmission make one record.
        const bool checkDuplicates = line > 0 && receptionTime && !sequence.keepDuplicates;
        if (checkDuplicates) {
            if (auto original = sequence.duplicates.Find(frame.bytes, *receptionTime)) {
                ++stats.duplicates;
                onFrame(FrameReport{frame, FrameFate::Duplicate, receptionTime, line, *original, timeOfArrival});
                return;
            }
        }
        const std::uint64_t record = ++sequence.beaconsTaken;
        if (checkDuplicates)
            sequence.duplicates.Add(frame.bytes, *receptionTime, record);
        ++stats.beacons;
        onFrame(FrameReport{frame, fate, receptionTime, line, record, timeOfArrival});
        onBeacon(ReceivedBeacon{frame.bytes, receptionTime, station});
        break;
    }
    case FrameFate::NotAddressed:
        ++stats.notAddressed;
        onFrame(FrameReport{frame, fate, receptionTime, line, 0, timeOfArrival});
        break;
    case FrameFate::TooShort:
        ++stats.tooShort;
        onFrame(FrameReport{frame, fate, receptionTime, line, 0, timeOfArrival});
        break;
    default:
        break;
    }
}

template <class OnFrame>
void TakeLine(CaptureDecoder& decoder, const LineSplitter::Line& line, OnFrame& onFrame)
{
    LineKind kind = LineKind::Unreadable;
    if (!line.tooLong)
        kind = ParseFrameLine(line.text, decoder.scratchLine);
    if (kind == LineKind::Frame) {
        decoder.textFrames.Add(decoder.scratchLine, line.number, line.offset);
    } else if (kind == LineKind::Unreadable) {
        ++decoder.stats.unreadableLines;
        const KissFrame none{{}, 0, line.offset, false};
        onFrame(FrameReport{none, FrameFate::UnreadableLine, std::nullopt, line.number, 0});
    }
}

template <class OnBeacon, class OnFrame>
void FeedKnownFormat(CaptureDecoder& decoder, std::span<const std::uint8_t> block, OnBeacon& onBeacon,
                     OnFrame& onFrame)
{
    if (decoder.format == CaptureFormat::TextLog)
        decoder.lines.Feed(block, [&](const LineSplitter::Line& line) { TakeLine(decoder, line, onFrame); });
    else
        FeedBytes(decoder.reader, block,
                  [&](const KissFrame& frame) { TakeFrame(decoder, frame, 0, {}, onBeacon, onFrame); });
}

}  // namespace detail

/// Feeds the next block of a capture; calls `onBeacon(const ReceivedBeacon&)`
/// for every beacon frame that the block completes, in the order of the
/// capture, and `onFrame(const FrameReport&)` for every frame before that. A
/// beacon's reception time is that of the last timestamp frame read since the
/// previous data frame. The first bytes decide whether the capture is KISS or
/// a text frame log; the frames of a text log come at FinishScan. The
/// beacon's bytes are valid during the call only.
template <class OnBeacon, class OnFrame = IgnoreFrames>
void ScanCaptureBlock(CaptureDecoder& decoder, std::span<const std::uint8_t> block, OnBeacon&& onBeacon,
                      OnFrame&& onFrame = {})
{
    if (decoder.format != CaptureFormat::Undecided) {
        detail::FeedKnownFormat(decoder, block, onBeacon, onFrame);
        return;
    }
    decoder.head.insert(decoder.head.end(), block.begin(), block.end());
    decoder.format = SniffCaptureFormat(decoder.head, false);
    if (decoder.format == CaptureFormat::Undecided)
        return;
    const std::vector<std::uint8_t> head = std::move(decoder.head);
    decoder.head = {};
    decoder.stats.textLog = decoder.format == CaptureFormat::TextLog;
    detail::FeedKnownFormat(decoder, head, onBeacon, onFrame);
}

/// Ends a capture fed to ScanCaptureBlock: a text log's frames are taken now, in their order.
template <class OnBeacon, class OnFrame = IgnoreFrames>
void FinishScan(CaptureDecoder& decoder, OnBeacon&& onBeacon, OnFrame&& onFrame = {})
{
    if (decoder.format == CaptureFormat::Undecided) {
        decoder.format = SniffCaptureFormat(decoder.head, true);
        decoder.stats.textLog = decoder.format == CaptureFormat::TextLog;
        const std::vector<std::uint8_t> head = std::move(decoder.head);
        decoder.head = {};
        detail::FeedKnownFormat(decoder, head, onBeacon, onFrame);
    }
    if (decoder.format != CaptureFormat::TextLog)
        return;
    decoder.lines.Finish([&](const LineSplitter::Line& line) { detail::TakeLine(decoder, line, onFrame); });
    decoder.textFrames.Take([&](const TextLogFrames::Entry& entry) {
        const KissFrame frame{entry.bytes, entry.length, entry.offset, false};
        decoder.pendingTime = entry.time;
        detail::TakeFrame(decoder, frame, entry.line, entry.station, onBeacon, onFrame);
    });
    decoder.pendingTime.reset();
    decoder.textFrames = {};
}

/// ScanCaptureBlock that calls `onBeacon(const BeaconRecord&)` with every beacon decoded.
template <class OnBeacon, class OnFrame = IgnoreFrames>
void DecodeCaptureBlock(CaptureDecoder& decoder, std::span<const std::uint8_t> block, OnBeacon&& onBeacon,
                        OnFrame&& onFrame = {})
{
    auto decode = [&onBeacon](const ReceivedBeacon& beacon) { onBeacon(DecodeBeacon(beacon)); };
    ScanCaptureBlock(decoder, block, decode, std::forward<OnFrame>(onFrame));
}

/// FinishScan that calls `onBeacon(const BeaconRecord&)` with every beacon decoded.
template <class OnBeacon, class OnFrame = IgnoreFrames>
void FinishCapture(CaptureDecoder& decoder, OnBeacon&& onBeacon, OnFrame&& onFrame = {})
{
    auto decode = [&onBeacon](const ReceivedBeacon& beacon) { onBeacon(DecodeBeacon(beacon)); };
    FinishScan(decoder, decode, std::forward<OnFrame>(onFrame));
}

/// The frame that the capture left open at its end, if it holds any byte.
inline std::optional<KissFrame> UnterminatedFrame(const CaptureDecoder& decoder)
{
    const KissReader& r = decoder.reader;
    if (decoder.format != CaptureFormat::Kiss || !r.inFrame || r.frameLength == 0)
        return std::nullopt;
    return KissFrame{{r.frameBuffer.data(), std::min(r.frameLength, kFrameCapacity)}, r.frameLength,
                     r.frameOffset, r.badEscape || r.escapePending};
}

}  // namespace qalix
