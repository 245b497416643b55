// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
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

/// What the connection's thread hands to the window's: filled there, taken here.
struct LiveHandOver {
    std::mutex mutex;
    std::vector<BeaconRecord> records;  ///< recorded, not yet in the store
    std::vector<QString> statuses;      ///< the connection's states in words, oldest first
    QString failure;                    ///< why the recording could not be written; the reception has ended
    bool notified = false;              ///< a handedOver signal is on its way
    std::atomic<bool> connected = false;
};

/// One live reception on a thread of its own, so that neither the network
/// nor the recording's flushes to disk ever keep the window waiting: the
/// socket, the retry timers and the LiveSession (one decoding path with the
/// files; every frame on disk before its record is handed over).
class LiveConnection : public QObject {
    Q_OBJECT
public:
    /// `session` has its recording open; its records follow `sequence`.
    LiveConnection(std::unique_ptr<RecordSequence> sequence, std::unique_ptr<LiveSession> session, HostPort server,
                   std::string recordingPath, LiveHandOver& handOver);
    ~LiveConnection() override;

    /// In the connection's thread: starts connecting.
    void Start();
    /// In the connection's thread: takes what has arrived, ends the connection
    /// and closes the recording whole. Returns "" or why it could not be written.
    QString Finish();

signals:
    /// Something new lies in the hand-over.
    void handedOver();

private:
    void Connect();
    void Connected();
    void ConnectFailed(const QString& reason);
    void ConnectionLost(const QString& reason);
    void ReadAvailable();
    void Fail(const std::string& error);
    /// Ends the connection and its timers for good.
    void Close();
    void HandStatus(const QString& status);
    /// Runs `change` on the hand-over under its lock and makes sure the window hears of it.
    template <class Change>
    void Hand(Change&& change);
    QString ServerText() const;

    std::unique_ptr<RecordSequence> sequence_;
    std::unique_ptr<LiveSession> session_;
    HostPort server_;
    std::string recordingPath_;
    std::chrono::milliseconds retry_;  // the pause after the next refusal
    LiveHandOver& handOver_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QTimer* connectTimer_ = nullptr;
    enum class Phase { Idle, Connecting, Connected, Waiting };
    Phase phase_ = Phase::Idle;
    bool finished_ = false;
    std::vector<char> buffer_;
    std::vector<BeaconRecord> taken_;  // of one read, handed over together
};

}  // namespace qalix
