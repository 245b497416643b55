// SPDX-License-Identifier: MIT
#include "ui/capture_loader.h"

#include <sys/stat.h>

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include "commands/capture_file.h"
#include "commands/record_feed.h"

namespace qalix {

namespace {

qint64 FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

}  // namespace

CaptureLoader::Outcome CaptureLoader::Run(const std::vector<std::string>& paths)
{
    stopped_ = false;
    sequence_ = RecordSequence{};
    bytesRead_ = 0;
    bytesTotal_ = 0;
    for (const std::string& path : paths)
        bytesTotal_ += FileSize(path);

    Outcome outcome;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        emit captureStarted(static_cast<int>(i));
        if (paths[i].empty())
            continue;
        Pass();  // the emptied panel and the hourglass show before the first byte is read
        const std::string error = stopped_ ? std::string() : Read(paths[i]);
        if (stopped_) {
            outcome.stopped = true;
            break;
        }
        emit captureRead(static_cast<int>(i));
        if (!error.empty())
            outcome.errors << QFile::decodeName(QByteArray::fromStdString(error));
    }
    return outcome;
}

std::string CaptureLoader::Read(const std::string& path)
{
    CaptureFile file;
    if (std::string error = file.Open(path); !error.empty())
        return error;
    RecordFeed feed(store_, sequence_);
    const qint64 interval = std::chrono::duration_cast<std::chrono::nanoseconds>(eventInterval_).count();
    const int waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, eventInterval_.count()));
    QElapsedTimer sincePass;
    sincePass.start();
    while (!stopped_) {
        const CaptureFile::Block block = file.ReadBlock();
        switch (block.status) {
        case CaptureFile::Status::Data:
            feed.Feed(block.bytes);
            bytesRead_ += static_cast<qint64>(block.bytes.size());
            // Events run between blocks, never inside one, so no handler sees a record half taken.
            if (sincePass.nsecsElapsed() >= interval) {
                Pass();
                sincePass.restart();
            }
            break;
        case CaptureFile::Status::WouldBlock:
            // The source pauses: the window gets its turn, then the source at most one interval.
            Pass();
            sincePass.restart();
            if (!stopped_)
                file.WaitReadable(waitMs);
            break;
        case CaptureFile::Status::End:
            feed.Finish();
            return {};
        case CaptureFile::Status::Error:
            feed.Finish();  // what was read before the failure is kept
            return file.Error();
        }
    }
    return {};
}

void CaptureLoader::Pass()
{
    emit passDue(bytesRead_, bytesTotal_);
    QCoreApplication::processEvents();
}

}  // namespace qalix
