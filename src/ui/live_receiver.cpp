// SPDX-License-Identifier: MIT
#include "ui/live_receiver.h"

#include <filesystem>

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QTimer>

#include "commands/live_session.h"

namespace qalix {

namespace {

// The reverse of the path encoding used for the file system: the system's own 8-bit bytes of a
// path or message back into text for display.
QString FromNative(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

}  // namespace

LiveReceiver::LiveReceiver(RecordStore& store, QObject* parent)
    : QObject(parent), store_(store), refreshTimer_(new QTimer(this))
{
    // There is at most one pending refresh: NoteBeacons starts this timer only while it is idle,
    // and EmitBeacons stops it.
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &LiveReceiver::EmitBeacons);
}

LiveReceiver::~LiveReceiver()
{
    Stop();
}

QString LiveReceiver::Start(const HostPort& server, std::string recordingPath)
{
    // A second Start first ends the running reception, with its recording closed.
    Stop();
    if (recordingPath.empty())
        recordingPath = DefaultRecordingName(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    // Messages and the report name it in full, wherever the program was started.
    std::error_code ignored;
    // If absolute fails it returns an empty path, and the name stays as given.
    if (const std::filesystem::path full = std::filesystem::absolute(recordingPath, ignored); !full.empty())
        recordingPath = full.string();
    auto sequence = std::make_unique<RecordSequence>();
    auto session = std::make_unique<LiveSession>(*sequence);
    // On failure nothing has started: connection_ stays null, so IsRunning is false, and the
    // sequence and session are dropped here.
    if (const std::string error = session->StartRecording(recordingPath); !error.empty())
        return FromNative(error);
    recordingPath_ = recordingPath;
    serverText_ = QString::fromStdString(HostPortText(server));
    {
        // The hand-over starts empty and with notified false, so the new connection's first change
        // sends handedOver again.
        const std::lock_guard lock(handOver_.mutex);
        handOver_.records.clear();
        handOver_.statuses.clear();
        handOver_.failure.clear();
        handOver_.notified = false;
    }
    connection_ = new LiveConnection(std::move(sequence), std::move(session), server, recordingPath, handOver_);
    thread_ = new QThread(this);
    thread_->setObjectName("LiveConnection");
    // The connection is moved before the thread starts, so its queued calls run in that thread and
    // not in the window's.
    connection_->moveToThread(thread_);
    // Queued across threads, so TakeHandOver runs in the window's thread.
    connect(connection_, &LiveConnection::handedOver, this, &LiveReceiver::TakeHandOver, Qt::QueuedConnection);
    thread_->start();
    QMetaObject::invokeMethod(connection_, &LiveConnection::Start, Qt::QueuedConnection);
    return {};
}

QString LiveReceiver::Stop()
{
    if (!connection_)
        return {};
    QString error;
    LiveConnection* connection = connection_;
    // The window's thread waits here until Finish has run in the connection's thread, which is why
    // `error` can be captured by reference.
    QMetaObject::invokeMethod(connection, [&error, connection] { error = connection->Finish(); },
                              Qt::BlockingQueuedConnection);
    EndThread();
    // When TakeHandOver finds a failure, it has already reported it and emitted the last beacons,
    // so only a clean end gets this message.
    if (TakeHandOver()) {  // the last beacons, and a failure on them
        EmitBeacons();
        emit statusChanged(QStringLiteral("Disconnected from %1; recorded to %2").arg(serverText_, FromNative(recordingPath_)));
    }
    return error;
}

void LiveReceiver::EndThread()
{
    if (!thread_)
        return;
    thread_->quit();
    thread_->wait();
    // The connection is deleted only after wait returns, when its thread runs none of its code any
    // more.
    delete connection_;
    connection_ = nullptr;
    delete thread_;
    thread_ = nullptr;
}

bool LiveReceiver::TakeHandOver()
{
    std::vector<BeaconRecord> records;
    std::vector<QString> statuses;
    QString failure;
    {
        const std::lock_guard lock(handOver_.mutex);
        // Swapping empties the hand-over quickly under the lock; the store is filled outside it.
        records.swap(handOver_.records);
        statuses.swap(handOver_.statuses);
        failure.swap(handOver_.failure);
        handOver_.notified = false;
    }
    if (!records.empty()) {
        // Records count from 1. With 40 stored and 3 arriving, firstNew is 41.
        const int firstNew = store_.RecordCount() + 1;
        for (const BeaconRecord& record : records)
            store_.Append(record);
        NoteBeacons(firstNew);
    }
    for (const QString& status : statuses)
        emit statusChanged(status);
    if (failure.isEmpty())
        return true;
    // A failure ends the reception: the thread ends, pending beacons go out at once, and IsRunning
    // turns false.
    EndThread();
    EmitBeacons();
    emit statusChanged(failure);
    emit recordingFailed(failure);
    return false;
}

void LiveReceiver::NoteBeacons(int firstNewRecord)
{
    if (pendingFirstNew_ == 0)
        pendingFirstNew_ = firstNewRecord;
    if (refreshTimer_->isActive())
        return;
    const qint64 wait = sinceRefresh_.isValid() ? kRefreshInterval.count() - sinceRefresh_.elapsed() : 0;
    if (wait <= 0)
        EmitBeacons();
    else
        refreshTimer_->start(std::chrono::milliseconds(wait));
}

void LiveReceiver::EmitBeacons()
{
    refreshTimer_->stop();
    if (pendingFirstNew_ == 0)
        return;
    const int firstNew = pendingFirstNew_;
    pendingFirstNew_ = 0;
    sinceRefresh_.start();
    emit beaconsArrived(firstNew);
}

}  // namespace qalix
