// SPDX-License-Identifier: MIT
// Form1's live reception: Connect and Disconnect, and the window following
// the records as they arrive.
#include "ui/main_window.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>

#include "commands/kiss_tcp_connection.h"
#include "ui/field_chart.h"
#include "ui/live_receiver.h"

namespace qalix {

// Every command here checks this state first.
bool Form1::IsLive() const
{
    return receiver_->IsRunning();
}

void Form1::MenuFileConnect()
{
    // No connection during a load or while one already runs.
    if (loading_ || IsLive())
        return;
    // An empty answer means the operator cancelled.
    const QString server = chooseServer_(this, liveServer_);
    if (!server.isEmpty())  // Cancel changes nothing
        ConnectToServer(server);
}

bool Form1::ConnectToServer(const QString& server)
{
    // A server text that cannot be parsed returns false and leaves liveServer_ and the settings as
    // they were.
    const std::optional<HostPort> where = ParseHostPort(server.toStdString());
    if (loading_ || IsLive() || !where)
        return false;
    // Saved before Start, so a failed attempt is still offered the next time.
    liveServer_ = server;
    settings_.SetLastServer(server);
    // An empty string from Start means reception runs.
    if (const QString error = receiver_->Start(*where); !error.isEmpty()) {
        statusLine_->setText(error);
        emit errorOccurred(error);
        return false;
    }
    // A new record sequence, as an Open command starts one; the recording is its capture.
    store_.Reset();
    leftOutNoticed_ = false;
    fileList_ = {receiver_->RecordingPath()};
    currentInputFile_ = receiver_->RecordingPath();
    for (int i = 1; i <= kFieldCount; ++i)
        valueBoxes_[static_cast<std::size_t>(i)]->clear();
    uptimeBox_->clear();
    recordOnShow_ = false;
    EnableFileCommands();
    FinishLoad();
    return true;
}

void Form1::DisconnectFromServer()
{
    // Stop returns an error text, or an empty one, for LiveEnded to report.
    if (IsLive())
        LiveEnded(receiver_->Stop());
}

void Form1::LiveEnded(const QString& error)
{
    EnableFileCommands();
    if (!error.isEmpty())
        emit errorOccurred(error);
}

void Form1::EnableFileCommands()
{
    // Open and Connect are offered only while neither a load nor a connection runs.
    openAction_->setEnabled(!loading_ && !IsLive());
    connectAction_->setEnabled(!loading_ && !IsLive());
    disconnectAction_->setEnabled(IsLive());
}

void Form1::LiveBeaconsArrived(int firstNewRecord)
{
    const int count = store_.RecordCount();
    // When every new beacon was left out, the count is below firstNewRecord and nothing is shown
    // or drawn.
    if (count >= firstNewRecord) {
        // At the last record the navigator follows the newest; moved back, it stays.
        const int before = firstNewRecord - 1;
        // First batch, records 1 to 5: before is 0, so it follows to 5. Next batch from 6: before
        // is 5; a navigator still at 5, its thumb not held, follows to the new count, but one
        // moved back to 3 stays there.
        const bool following = before == 0 || (navigator_->value() == before && !navigator_->isSliderDown());
        if (following)
            keptPosition_ = count;
        FitNavigator(count);
        navigator_->setEnabled(true);
        WritePositionText(navigator_->value());
        if (following)
            ShowRecord(count);
        chart_->AppendRecords(store_, firstNewRecord);
    }
    // Noticed once per connection; ConnectToServer resets the flag.
    if (store_.LeftOut() > 0 && !leftOutNoticed_) {
        leftOutNoticed_ = true;
        const QString recording = QFile::decodeName(QByteArray::fromStdString(receiver_->RecordingPath()));
        emit noticeOccurred(
            QStringLiteral("Further beacons are left out: the window keeps the first %1 records; %2 records them all.")
                .arg(store_.Capacity())
                .arg(recording) +
            LeftOutHint());
    }
}

}  // namespace qalix
