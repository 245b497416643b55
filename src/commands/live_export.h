// SPDX-License-Identifier: MIT
#pragma once

#include <iosfwd>
#include <string>

namespace qalix {

struct LiveExportOptions {
    std::string server;       ///< "HOST:PORT" of the KISS server
    std::string recording;    ///< the recording's path; "" for the default name
    bool receptionTime = false;
    bool json = false;        ///< JSON Lines instead of the CSV
};

/// `qalix-export --kiss HOST:PORT [--record FILE] [--time] [--format json]`:
/// the CSV header at once (none for JSON), then one line per beacon as it
/// arrives, each flushed; lost or refused
/// connections are retried with growing pauses. Ends on SIGINT, SIGTERM or
/// SIGHUP with the summary line and the recording closed whole. Returns 0,
/// 1 when the recording or the output could not be written, 2 for a bad server.
int RunLiveExport(const LiveExportOptions& options, std::ostream& out, std::ostream& err, char decimalPoint);

}  // namespace qalix
