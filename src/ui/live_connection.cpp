// SPDX-License-Identifier: MIT
#include "ui/live_connection.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include "commands/live_session.h"

namespace qalix {

namespace {

// An attempt still unfinished after this is aborted by connectTimer_ and counted as a failed
// connection.
constexpr std::chrono::milliseconds kConnectTimeout{10'000};
// While the server refuses: 2 s, then twice the pause before, up to 30 s.
constexpr std::chrono::milliseconds kFirstRetry{2'000};
constexpr std::chrono::milliseconds kLongestRetry{30'000};
// buffer_ has this size, and each read takes at most this much.
constexpr qint64 kReadChunk = 64 * 1024;
// What the socket takes from the system ahead of the decoding; beyond it the server waits.
constexpr qint64 kReadAhead = 1 << 20;

QString FromNative(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

}  // namespace

LiveConnection::LiveConnection(std::unique_ptr<RecordSequence> sequence, std::unique_ptr<LiveSession> session,
                               HostPort server, std::string recordingPath, LiveHandOver& handOver)
    : sequence_(std::move(sequence)),
      session_(std::move(session)),
      server_(std::move(server)),
      recordingPath_(std::move(recordingPath)),
      retry_(kFirstRetry),
      handOver_(handOver),
      socket_(new QTcpSocket(this)),
      retryTimer_(new QTimer(this)),
      connectTimer_(new QTimer(this)),
      buffer_(kReadChunk)
{
    // A modem on this machine or the local network is never reached through a proxy.
    socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->setReadBufferSize(kReadAhead);
    retryTimer_->setSingleShot(true);
    connectTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &LiveConnection::Connect);
    // The phase is set to Waiting before the abort, so an error the abort raises finds no
    // Connecting or Connected phase and brings no second ConnectFailed.
    connect(connectTimer_, &QTimer::timeout, this, [this] {
        phase_ = Phase::Waiting;
        socket_->abort();
        ConnectFailed(QStringLiteral("Connection timed out"));
    });
    connect(socket_, &QTcpSocket::connected, this, &LiveConnection::Connected);
    connect(socket_, &QTcpSocket::readyRead, this, &LiveConnection::ReadAvailable);
    // Errors while connecting lead to a retry, and errors while connected lead to a reconnect. In
    // Waiting or Idle they are ignored, which covers the code's own aborts.
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (phase_ == Phase::Connecting)
            ConnectFailed(socket_->errorString());
        else if (phase_ == Phase::Connected)
            ConnectionLost(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("closed by the server")
                                                                           : socket_->errorString());
    });
    // A drop can be reported by both an error and disconnected. The first one leaves the phase no
    // longer Connected, so the second does nothing.
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (phase_ == Phase::Connected)
            ConnectionLost(QStringLiteral("closed by the server"));
    });
}

LiveConnection::~LiveConnection() = default;

QString LiveConnection::ServerText() const
{
    return QString::fromStdString(HostPortText(server_));
}

// The change is made under the hand-over's mutex. The signal is emitted outside the lock, and only
// when notified was false, so several hand-overs before notified is cleared again give a single
// signal.
template <class Change>
void LiveConnection::Hand(Change&& change)
{
    bool notify = false;
    {
        const std::lock_guard lock(handOver_.mutex);
        change(handOver_);
        notify = !handOver_.notified;
        handOver_.notified = true;
    }
    if (notify)
        emit handedOver();
}

void LiveConnection::HandStatus(const QString& status)
{
    Hand([&](LiveHandOver& h) { h.statuses.push_back(status); });
}

void LiveConnection::Start()
{
    Connect();
}

// The abort drops any earlier socket state. The phase is set before connectToHost so errors raised
// during it reach ConnectFailed.
void LiveConnection::Connect()
{
    phase_ = Phase::Connecting;
    socket_->abort();
    HandStatus(QStringLiteral("Connecting to %1...").arg(ServerText()));
    connectTimer_->start(kConnectTimeout);
    socket_->connectToHost(QString::fromStdString(server_.host), server_.port);
}

void LiveConnection::Connected()
{
    connectTimer_->stop();
    phase_ = Phase::Connected;
    handOver_.connected = true;
    // Resetting the pause here makes the next outage start again at the shortest pause.
    retry_ = kFirstRetry;
    session_->Connected();
    HandStatus(QStringLiteral("Connected to %1, recording to %2").arg(ServerText(), FromNative(recordingPath_)));
    // Reads bytes that arrived before this signal was handled.
    ReadAvailable();
}

void LiveConnection::ConnectFailed(const QString& reason)
{
    connectTimer_->stop();
    phase_ = Phase::Waiting;
    // The pause is rounded up to whole seconds and then doubled for the next failure: 2, 4, 8, 16,
    // 30, 30 s.
    const auto seconds = (retry_.count() + 999) / 1000;
    HandStatus(QStringLiteral("Cannot connect to %1: %2; trying again in %3 s").arg(ServerText(), reason).arg(seconds));
    retryTimer_->start(retry_);
    retry_ = std::min(retry_ * 2, kLongestRetry);
}

void LiveConnection::ConnectionLost(const QString& reason)
{
    ReadAvailable();  // the last bytes the server sent before it went
    if (finished_)
        return;  // the recording failed on them
    phase_ = Phase::Waiting;
    handOver_.connected = false;
    if (const std::string error = session_->Disconnected(); !error.empty()) {
        Fail(error);
        return;
    }
    HandStatus(QStringLiteral("Connection to %1 lost: %2; reconnecting").arg(ServerText(), reason));
    // Not from inside the socket's own signal.
    retryTimer_->start(0);
}

void LiveConnection::ReadAvailable()
{
    // Example: a feed error stops the loop, yet records decoded before it are still handed over,
    // being already on disk.
    if (finished_ || phase_ != Phase::Connected)
        return;
    std::string error;
    while (error.empty() && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(buffer_.data(), kReadChunk);
        if (n <= 0)
            break;
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(buffer_.data()), static_cast<std::size_t>(n));
        error = session_->Feed(bytes, static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()),
                               [this](const BeaconRecord& record) { taken_.push_back(record); });
    }
    if (!taken_.empty()) {  // on disk, also those before a failure
        Hand([this](LiveHandOver& h) {
            h.records.insert(h.records.end(), std::make_move_iterator(taken_.begin()),
                             std::make_move_iterator(taken_.end()));
        });
        taken_.clear();
    }
    if (!error.empty())
        Fail(error);
}

// Close sets finished_ first, so later reads and socket signals do nothing.
void LiveConnection::Fail(const std::string& error)
{
    // No live view without its recording: the reception ends here.
    Close();
    session_->Finish();  // closes the file; the failure is the one already known
    Hand([&](LiveHandOver& h) {
        h.failure = FromNative(error) + QStringLiteral("; the connection to %1 is closed").arg(ServerText());
    });
}

// Returns empty after a failure, which was already handed over. Otherwise it returns the text of
// the session's own Finish.
QString LiveConnection::Finish()
{
    if (!finished_)
        ReadAvailable();  // nothing already received is lost
    if (finished_)
        return {};  // ended by a failure, already handed over
    Close();
    return FromNative(session_->Finish());
}

void LiveConnection::Close()
{
    finished_ = true;
    retryTimer_->stop();
    connectTimer_->stop();
    // Idle makes the error handler ignore the abort below.
    phase_ = Phase::Idle;
    handOver_.connected = false;
    socket_->abort();
}

}  // namespace qalix
