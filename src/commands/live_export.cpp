// SPDX-License-Identifier: MIT
#include "commands/live_export.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

#include "commands/csv_format.h"
#include "commands/export_command.h"
#include "commands/json_format.h"
#include "commands/kiss_tcp_connection.h"
#include "commands/live_session.h"

namespace qalix {

namespace {

// Runs the live export. It parses the server, routes the stop signals to a descriptor, opens the
// recording and writes the CSV header. It then loops: connect to the KISS server, read its bytes,
// feed them to the LiveSession and write one flushed line per decoded beacon. Failed connects wait
// with doubling pauses; a lost connection reconnects at once. Any output or recording failure sets
// status 1, which ends both loops, and the session is finished and a summary printed either way.
// Pauses run 2, 4, 8, 16, then 30 s.
constexpr int kConnectTimeoutMs = 10'000;
constexpr int kFirstRetryMs = 2'000;
constexpr int kLongestRetryMs = 30'000;

// Wall-clock milliseconds since the epoch: the default recording's name and each fed chunk's
// arrival time.
std::uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The stop signals arrive as readable data on a descriptor, so the loop waits
// for the server and for the operator in one poll and ends between two frames.
class StopSignals {
public:
    // The signals are blocked before the signalfd is made, so they queue on it instead of ending
    // the process; the old mask and SIGPIPE action are kept for the destructor.
    StopSignals()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&stops, s);
        ::sigprocmask(SIG_BLOCK, &stops, &previous_);
        fd_ = ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
        // A reader that goes away shows as a failed write, not as death by SIGPIPE.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previousPipe_);
    }
    ~StopSignals()
    {
        // Taken as a request to stop, which has been done: not delivered again once unblocked.
        signalfd_siginfo info;
        // The descriptor is non-blocking, so this loop stops once no signal is queued.
        while (::read(fd_, &info, sizeof info) == sizeof info) {
        }
        ::close(fd_);
        ::sigaction(SIGPIPE, &previousPipe_, nullptr);
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    int Fd() const { return fd_; }
    // A zero-timeout poll that reads nothing: once a signal is queued this stays true until the
    // destructor drains it, ending every loop below.
    bool Raised() const
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    sigset_t previous_;
    struct sigaction previousPipe_ {};
};

}  // namespace

int RunLiveExport(const LiveExportOptions& options, std::ostream& out, std::ostream& err, char decimalPoint)
{
    const std::optional<HostPort> where = ParseHostPort(options.server);
    if (!where) {
        err << "qalix-export: --kiss needs HOST:PORT (an IPv6 address in brackets), not \"" << options.server << "\"\n";
        return 2;
    }
    const std::string server = HostPortText(*where);
    StopSignals stop;
    RecordSequence sequence;
    LiveSession session(sequence);
    const std::string recording = options.recording.empty() ? DefaultRecordingName(NowMs()) : options.recording;
    if (std::string error = session.StartRecording(recording); !error.empty()) {
        err << error << '\n';
        return 1;
    }
    err << "Recording to " << recording << '\n';

    // JSON has no header, so the first writeLine only flushes.
    std::string line = options.json ? std::string() : CsvHeaderLine(options.receptionTime);
    std::uint64_t records = 0;
    int status = 0;
    auto writeLine = [&]() {
        // A stream failure need not set errno; EIO is reported then. The line is cleared even
        // after a failure.
        if (!out.write(line.data(), static_cast<std::streamsize>(line.size())) || !out.flush()) {
            err << "Cannot write standard output: " << std::strerror(errno ? errno : EIO) << '\n';
            status = 1;
        }
        line.clear();
    };
    writeLine();

    int retryMs = kFirstRetryMs;
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (status == 0 && !stop.Raised()) {
        std::string reason;
        // The stop descriptor cancels a connect in progress.
        const int fd = ConnectTcp(*where, kConnectTimeoutMs, stop.Fd(), reason);
        if (fd < 0) {
            if (stop.Raised())
                break;
            err << "Cannot connect to " << server << ": " << reason << "; trying again in " << retryMs / 1000
                << " s\n";
            pollfd wait{stop.Fd(), POLLIN, 0};
            ::poll(&wait, 1, retryMs);
            retryMs = std::min(retryMs * 2, kLongestRetryMs);
            continue;
        }
        err << "Connected to " << server << '\n';
        retryMs = kFirstRetryMs;
        // Resets the session's decoder and held bytes, so a frame cut off by the previous
        // connection is not joined to the new stream.
        session.Connected();
        for (;;) {
            pollfd waits[2] = {{fd, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
            // After EINTR the revents stay 0, so the non-blocking read gets EAGAIN and the loop
            // polls again.
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                break;
            // The stop signal is checked before reading, so the export ends between two chunks.
            if (waits[1].revents & POLLIN)
                break;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                err << "Connection to " << server << " lost: "
                    << (n == 0 ? "closed by the server" : std::strerror(errno)) << "; reconnecting\n";
                break;
            }
            const std::string failure =
                session.Feed(std::span(buffer).first(static_cast<std::size_t>(n)), NowMs(), [&](const BeaconRecord& r) {
                    if (options.json)
                        AppendJsonLine(line, r, ++records);
                    else
                        AppendCsvLine(line, r, decimalPoint, options.receptionTime);
                    writeLine();
                });
            if (!failure.empty()) {
                // No live view without its recording: the connection ends here.
                err << failure << '\n';
                status = 1;
            }
            if (status != 0)
                break;
        }
        ::close(fd);
        // Only the first error is printed: a session failure is reported here only when nothing
        // failed before.
        if (std::string error = session.Disconnected(); !error.empty() && status == 0) {
            err << error << '\n';
            status = 1;
        }
    }
    if (std::string error = session.Finish(); !error.empty() && status == 0) {
        err << error << '\n';
        status = 1;
    }
    // The summary is written even when the export failed.
    err << CaptureSummary(recording, session.Stats(), false) << '\n';
    return status;
}

}  // namespace qalix
