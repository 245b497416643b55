// SPDX-License-Identifier: MIT
#include "ui/capture_loader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "commands/capture_file.h"
#include "commands/record_feed.h"

namespace qalix {

CaptureLoader::Outcome CaptureLoader::Run(const QStringList& paths)
{
    stopped_ = false;
    bytesRead_ = 0;
    bytesTotal_ = 0;
    for (const QString& path : paths)
        bytesTotal_ += QFileInfo(path).size();

    Outcome outcome;
    for (int i = 0; i < paths.size(); ++i) {
        emit captureStarted(i);
        if (paths[i].isEmpty())
            continue;
        Pass();  // the emptied panel and the hourglass show before the first byte is read
        const std::string error = stopped_ ? std::string() : Read(QFile::encodeName(paths[i]).toStdString());
        if (stopped_) {
            outcome.stopped = true;
            break;
        }
        emit captureRead(i);
        if (!error.empty())
            outcome.errors << QFile::decodeName(QByteArray::fromStdString(error));
    }
    return outcome;
}

std::string CaptureLoader::Read(const std::string& path)
{
    RecordFeed feed(store_);
    QElapsedTimer sincePass;
    sincePass.start();
    const auto interval = std::chrono::duration_cast<std::chrono::nanoseconds>(eventInterval_).count();
    return ReadCaptureFile(path, [&](std::span<const std::uint8_t> block) {
        feed.Feed(block);
        bytesRead_ += static_cast<qint64>(block.size());
        // Events run between blocks, never inside one, so no handler sees a record half taken.
        if (sincePass.nsecsElapsed() >= interval) {
            Pass();
            sincePass.restart();
        }
        return !stopped_;
    });
}

void CaptureLoader::Pass()
{
    emit passDue(bytesRead_, bytesTotal_);
    QCoreApplication::processEvents();
}

}  // namespace qalix
