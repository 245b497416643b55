// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decoder/capture_decoder.h"

namespace qalix {

/// The recording's default name for a connection made at `utcMs`:
/// "qalix-YYYYMMDDTHHMMSSZ.kss".
std::string DefaultRecordingName(std::uint64_t utcMs);

/// A KISS stream received live, from a modem over TCP: decoded exactly as a
/// capture file is, and recorded as one. Every frame is written to the
/// recording before its record is handed on, a frame that came without a
/// timestamp frame gets one (the local time of its arrival) in the recording,
/// so the recording reopens later with the same records and times.
class LiveSession {
public:
    /// Records of all connections of the session follow `sequence`.
    explicit LiveSession(RecordSequence& sequence) : decoder_(&sequence, CaptureFormat::Kiss) {}
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    /// Opens the recording at `path`, appending to a file that exists (nothing
    /// recorded is ever replaced). Returns "" or "Cannot open <path> for writing: <reason>".
    std::string StartRecording(const std::string& path);
    const std::string& RecordingPath() const { return recordingPath_; }

    /// A new connection: bytes before its first 0xC0 belong to no frame.
    void Connected();
    /// Takes the bytes that arrived at `nowMs` (milliseconds since 1970 UTC);
    /// calls `onBeacon(const BeaconRecord&)` for every beacon they complete,
    /// once its frame is in the recording. Returns "" or why the recording
    /// could not be written; then nothing more is taken.
    template <class OnBeacon>
    std::string Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMs, OnBeacon&& onBeacon);
    /// The connection ended: a frame it left half received is no frame.
    std::string Disconnected();
    /// Closes the recording whole. Returns "" or why it could not be written.
    std::string Finish();

    const CaptureStats& Stats() const { return decoder_.stats; }

private:
    // Writes the held bytes up to and including the last 0xC0, each
    // timestamp frame due spliced in before its frame's opening 0xC0.
    std::string WriteCompleteFrames();
    std::string WriteAll(std::span<const std::uint8_t> bytes);
    std::string WriteFailure(int error) const;

    CaptureDecoder decoder_;
    std::string recordingPath_;
    int fd_ = -1;
    bool synchronised_ = false;       // a 0xC0 of this connection has been seen
    std::vector<std::uint8_t> held_;  // received, not yet written: the frame in progress
    std::uint64_t heldOffset_ = 0;    // reader offset of held_[0]
    bool firstWritten_ = false;       // held_[0], a 0xC0, is on disk already
    struct DueTimestamp {
        std::uint64_t offset;  // of the opening 0xC0 of the frame it belongs before
        std::uint64_t time;
    };
    std::vector<DueTimestamp> due_;
    std::vector<BeaconRecord> taken_;  // beacons waiting for their frames to be written
    std::string failure_;
};

template <class OnBeacon>
std::string LiveSession::Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMs, OnBeacon&& onBeacon)
{
    if (!failure_.empty())
        return failure_;
    if (!synchronised_) {
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), kFend, bytes.size()));
        if (!first)
            return {};
        bytes = bytes.subspan(static_cast<std::size_t>(first - bytes.data()));
        synchronised_ = true;
    }
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    decoder_.arrivalTime = nowMs;
    DecodeCaptureBlock(
        decoder_, bytes, [this](const BeaconRecord& record) { taken_.push_back(record); },
        [this](const FrameReport& report) {
            if (report.timeOfArrival)
                due_.push_back({report.frame.offset, *report.receptionTime});
        });
    failure_ = WriteCompleteFrames();
    if (!failure_.empty())
        return failure_;
    for (const BeaconRecord& record : taken_)
        onBeacon(record);
    taken_.clear();
    return {};
}

}  // namespace qalix
