// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "commands/kiss_tcp_connection.h"
#include "store/record_store.h"
#include "ui/live_connection.h"

class QThread;
class QTimer;

namespace qalix {

/// The window's live reception: a KISS stream from a modem's TCP server into
/// the records of a store, each recorded to disk before it is appended. The
/// connection runs on a thread of its own (LiveConnection), so neither the
/// network, name lookups included, nor flushes to a slow disk keep the window
/// waiting; it reconnects when the connection is lost and tries again with
/// growing pauses while the server refuses, until Stop().
class LiveReceiver : public QObject {
    Q_OBJECT
public:
    explicit LiveReceiver(RecordStore& store, QObject* parent = nullptr);
    ~LiveReceiver() override;

    /// Opens the recording at `recordingPath` (appending to a file that
    /// exists), by default one named after the time of day in the working
    /// directory, and starts connecting to `server`. Returns "" or why the
    /// recording cannot be opened; then nothing runs.
    QString Start(const HostPort& server, std::string recordingPath = {});
    /// Ends the connection and closes the recording whole, every beacon
    /// received so far in the store. Returns "" or why the recording could
    /// not be written.
    QString Stop();
    /// Between Start() and Stop() or a failure, connected or not.
    bool IsRunning() const { return connection_ != nullptr; }
    bool IsConnected() const { return handOver_.connected; }
    /// The recording of the last Start(), a full path in the system's own bytes.
    const std::string& RecordingPath() const { return recordingPath_; }

signals:
    /// Beacons arrived and are recorded; records from `firstNewRecord` on are
    /// new in the store since the last signal (none when the store was full:
    /// they were left out). Comes at once for a beacon after a quiet spell,
    /// at most every refresh interval while beacons pour in.
    void beaconsArrived(int firstNewRecord);
    /// The connection's state in words, for the status line.
    void statusChanged(const QString& status);
    /// The recording could not be written: the reception has ended.
    void recordingFailed(const QString& message);

private:
    /// Takes what the connection handed over; returns false when it was a failure.
    bool TakeHandOver();
    /// beaconsArrived for the records from `firstNewRecord` on, at once or at the next refresh.
    void NoteBeacons(int firstNewRecord);
    void EmitBeacons();
    void EndThread();

    RecordStore& store_;
    LiveHandOver handOver_;
    QThread* thread_ = nullptr;
    LiveConnection* connection_ = nullptr;  // lives in thread_
    QString serverText_;
    std::string recordingPath_;
    // Ten refreshes a second are as many as anyone reads.
    static constexpr std::chrono::milliseconds kRefreshInterval{100};
    QTimer* refreshTimer_ = nullptr;
    QElapsedTimer sinceRefresh_;
    int pendingFirstNew_ = 0;  // first record not yet signalled; 0 for none
};

}  // namespace qalix
