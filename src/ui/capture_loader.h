// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

#include "decoder/capture_decoder.h"
#include "store/record_store.h"

namespace qalix {

/// Runs the reading of one Open command: its captures in order into a record
/// store, in stretches of at most the event interval with a pass of event
/// processing after each, so the window answers the operator during a load.
/// A capture that has nothing to give at the moment (a pipe whose writer
/// pauses, or has not come yet) is waited for in passes too: the loader never
/// keeps the event loop waiting for longer than the interval.
class CaptureLoader : public QObject {
    Q_OBJECT
public:
    explicit CaptureLoader(RecordStore& store, QObject* parent = nullptr) : QObject(parent), store_(store) {}

    /// Longest stretch of reading or waiting between two passes of event processing.
    void SetEventInterval(std::chrono::milliseconds interval) { eventInterval_ = interval; }

    /// What became of one command.
    struct Outcome {
        QStringList errors;    ///< one message for each capture that could not be read
        bool stopped = false;  ///< Stop() ended it; nothing after the stop was read
    };
    /// Reads the captures at `paths` (the system's own byte names) in this
    /// order, appending their records to the store; empty paths are passed
    /// over. Returns when all are read or at the first pass after Stop().
    Outcome Run(const std::vector<std::string>& paths);
    /// Ends the running command at its next pass.
    void Stop() { stopped_ = true; }

signals:
    /// Capture `index` of the list is taken next (also an empty path).
    void captureStarted(int index);
    /// Capture `index` has been read to its end, or could not be read.
    void captureRead(int index);
    /// Pending events are about to run, after `bytesRead` of the command's
    /// `bytesTotal` (the sizes of its files; pipes and devices count 0).
    void passDue(qint64 bytesRead, qint64 bytesTotal);

private:
    /// Reads one capture; returns "" or the reason it could not be read.
    std::string Read(const std::string& path);
    void Pass();

    RecordStore& store_;
    RecordSequence sequence_;  // of the running command: record numbers, duplicates of text logs
    std::chrono::milliseconds eventInterval_{20};
    bool stopped_ = false;
    qint64 bytesRead_ = 0;
    qint64 bytesTotal_ = 0;
};

}  // namespace qalix
