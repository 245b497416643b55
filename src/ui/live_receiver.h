// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "commands/kiss_tcp_connection.h"
#include "decoder/capture_decoder.h"
#include "store/record_store.h"

class QTcpSocket;
class QTimer;

namespace qalix {

class LiveSession;

/// The window's live reception: a KISS stream from a modem's TCP server,
/// through a LiveSession (the same decoding as files, every frame recorded
/// before its record shows) into the records of a store. It connects without
/// ever keeping the event loop waiting, name lookup included, reconnects when
/// the connection is lost and tries again with a growing pause while the
/// server refuses, until Stop().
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
    /// Ends the connection and closes the recording whole. Returns "" or why
    /// the recording could not be written.
    QString Stop();
    /// Between Start() and Stop(), connected or not.
    bool IsRunning() const { return session_ != nullptr; }
    bool IsConnected() const;
    /// The recording of the last Start(), a full path in the system's own bytes.
    const std::string& RecordingPath() const { return recordingPath_; }
    /// The pause after the first refused connection, doubled after each
    /// further one up to `longest`.
    void SetRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    /// Longest stretch of decoding before the event loop gets its turn again.
    void SetEventInterval(std::chrono::milliseconds interval) { eventInterval_ = interval; }

signals:
    /// Beacons arrived and are recorded; records from `firstNewRecord` on are
    /// new in the store (none when the store was full: they were left out).
    void beaconsArrived(int firstNewRecord);
    /// The connection's state in words, for the status line.
    void statusChanged(const QString& status);
    /// The recording could not be written: the reception has stopped.
    void recordingFailed(const QString& message);

private:
    void Connect();
    void Connected();
    void ConnectFailed(const QString& reason);
    void ConnectionLost(const QString& reason);
    /// Decodes what the socket holds, for at most the event interval unless `all`.
    void ReadAvailable(bool all = false);
    void Fail(const std::string& error);
    QString ServerText() const;

    RecordStore& store_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QTimer* connectTimer_ = nullptr;
    std::unique_ptr<RecordSequence> sequence_;  // of the reception: record numbers
    std::unique_ptr<LiveSession> session_;
    HostPort server_;
    std::string recordingPath_;
    std::chrono::milliseconds firstRetry_{2000};
    std::chrono::milliseconds longestRetry_{30000};
    std::chrono::milliseconds retry_{2000};
    std::chrono::milliseconds eventInterval_{20};
    enum class Phase { Idle, Connecting, Connected, Waiting };
    Phase phase_ = Phase::Idle;
    bool readPending_ = false;  // a turn of reading is due for the bytes left over
    std::vector<char> buffer_;
};

}  // namespace qalix
