// SPDX-License-Identifier: MIT
#include "ui/live_receiver.h"

#include <algorithm>
#include <filesystem>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include "commands/live_session.h"

namespace qalix {

namespace {

constexpr std::chrono::milliseconds kConnectTimeout{10'000};
constexpr qint64 kReadChunk = 64 * 1024;
// What the socket takes from the system ahead of the decoding; beyond it the server waits.
constexpr qint64 kReadAhead = 1 << 20;

QString FromNative(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

}  // namespace

LiveReceiver::LiveReceiver(RecordStore& store, QObject* parent)
    : QObject(parent),
      store_(store),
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
    connect(retryTimer_, &QTimer::timeout, this, &LiveReceiver::Connect);
    connect(connectTimer_, &QTimer::timeout, this, [this] {
        phase_ = Phase::Waiting;
        socket_->abort();
        ConnectFailed(QStringLiteral("Connection timed out"));
    });
    connect(socket_, &QTcpSocket::connected, this, &LiveReceiver::Connected);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { ReadAvailable(); });
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (phase_ == Phase::Connecting)
            ConnectFailed(socket_->errorString());
        else if (phase_ == Phase::Connected)
            ConnectionLost(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("closed by the server")
                                                                           : socket_->errorString());
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (phase_ == Phase::Connected)
            ConnectionLost(QStringLiteral("closed by the server"));
    });
}

LiveReceiver::~LiveReceiver()
{
    Stop();
}

void LiveReceiver::SetRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    firstRetry_ = first;
    longestRetry_ = longest;
    retry_ = first;
}

bool LiveReceiver::IsConnected() const
{
    return phase_ == Phase::Connected;
}

QString LiveReceiver::ServerText() const
{
    return QString::fromStdString(HostPortText(server_));
}

QString LiveReceiver::Start(const HostPort& server, std::string recordingPath)
{
    Stop();
    if (recordingPath.empty())
        recordingPath = DefaultRecordingName(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    // Messages and the report name it in full, wherever the program was started.
    std::error_code ignored;
    if (const std::filesystem::path full = std::filesystem::absolute(recordingPath, ignored); !full.empty())
        recordingPath = full.string();
    auto sequence = std::make_unique<RecordSequence>();
    auto session = std::make_unique<LiveSession>(*sequence);
    if (const std::string error = session->StartRecording(recordingPath); !error.empty())
        return FromNative(error);
    sequence_ = std::move(sequence);
    session_ = std::move(session);
    server_ = server;
    recordingPath_ = recordingPath;
    retry_ = firstRetry_;
    Connect();
    return {};
}

QString LiveReceiver::Stop()
{
    if (!session_)
        return {};
    retryTimer_->stop();
    connectTimer_->stop();
    if (phase_ == Phase::Connected)
        ReadAvailable(true);  // nothing already received is lost
    std::string error;
    if (session_) {  // still there unless the recording failed just now
        error = session_->Finish();
        emit statusChanged(QStringLiteral("Disconnected from %1; recorded to %2").arg(ServerText(), FromNative(recordingPath_)));
    }
    phase_ = Phase::Idle;
    socket_->abort();
    session_.reset();
    sequence_.reset();
    return FromNative(error);
}

void LiveReceiver::Connect()
{
    phase_ = Phase::Connecting;
    socket_->abort();
    emit statusChanged(QStringLiteral("Connecting to %1...").arg(ServerText()));
    connectTimer_->start(kConnectTimeout);
    // The name is looked up away from the event loop.
    socket_->connectToHost(QString::fromStdString(server_.host), server_.port);
}

void LiveReceiver::Connected()
{
    connectTimer_->stop();
    phase_ = Phase::Connected;
    retry_ = firstRetry_;
    session_->Connected();
    emit statusChanged(
        QStringLiteral("Connected to %1, recording to %2").arg(ServerText(), FromNative(recordingPath_)));
    if (socket_->bytesAvailable() > 0)
        ReadAvailable();
}

void LiveReceiver::ConnectFailed(const QString& reason)
{
    connectTimer_->stop();
    phase_ = Phase::Waiting;
    const auto seconds = (retry_.count() + 999) / 1000;
    emit statusChanged(
        QStringLiteral("Cannot connect to %1: %2; trying again in %3 s").arg(ServerText(), reason).arg(seconds));
    retryTimer_->start(retry_);
    retry_ = std::min(retry_ * 2, longestRetry_);
}

void LiveReceiver::ConnectionLost(const QString& reason)
{
    ReadAvailable(true);  // the last bytes the server sent before it went
    if (!session_)
        return;  // the recording failed on them
    phase_ = Phase::Waiting;
    if (const std::string error = session_->Disconnected(); !error.empty()) {
        Fail(error);
        return;
    }
    emit statusChanged(QStringLiteral("Connection to %1 lost: %2; reconnecting").arg(ServerText(), reason));
    // Not from inside the socket's own signal.
    retryTimer_->start(0);
}

void LiveReceiver::ReadAvailable(bool all)
{
    readPending_ = false;
    if (!session_ || phase_ != Phase::Connected)
        return;
    const int firstNew = store_.RecordCount() + 1;
    bool beacons = false;
    QElapsedTimer spent;
    spent.start();
    while (socket_->bytesAvailable() > 0) {
        if (!all && spent.elapsed() >= eventInterval_.count()) {
            // The window gets its turn; the rest comes right after it.
            readPending_ = true;
            QTimer::singleShot(0, this, [this] {
                if (readPending_)
                    ReadAvailable();
            });
            break;
        }
        const qint64 n = socket_->read(buffer_.data(), kReadChunk);
        if (n <= 0)
            break;
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(buffer_.data()), static_cast<std::size_t>(n));
        const std::string error =
            session_->Feed(bytes, static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()),
                           [&](const BeaconRecord& record) {
                               store_.Append(record);
                               beacons = true;
                           });
        if (!error.empty()) {
            if (beacons)
                emit beaconsArrived(firstNew);  // recorded before the failure
            Fail(error);
            return;
        }
    }
    if (beacons)
        emit beaconsArrived(firstNew);
}

void LiveReceiver::Fail(const std::string& error)
{
    // No live view without its recording: the reception ends here.
    const QString server = ServerText();
    retryTimer_->stop();
    connectTimer_->stop();
    phase_ = Phase::Idle;
    socket_->abort();
    session_->Finish();  // closes the file; the failure is the one already known
    session_.reset();
    sequence_.reset();
    const QString message = FromNative(error) + QStringLiteral("; the connection to %1 is closed").arg(server);
    emit statusChanged(message);
    emit recordingFailed(message);
}

}  // namespace qalix
