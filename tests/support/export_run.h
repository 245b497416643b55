// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/export_command.h"

namespace qalix::test {

/// What one run of the exporter gave: its exit status and everything it wrote.
struct ExportRun {
    int status;
    std::string out;
    std::string err;
};

/// Runs the exporter in this process with `args` (no program name).
inline ExportRun Export(const std::vector<std::string>& args, char decimalPoint = '.')
{
    std::ostringstream out, err;
    const int status = RunExport(args, out, err, decimalPoint);
    return {status, out.str(), err.str()};
}

/// The words that run the exporter as user nobody: "" when the tests already
/// run as an ordinary user; none when they run as root but cannot switch.
inline std::optional<std::string> AsOrdinaryUser()
{
    if (::geteuid() != 0)
        return "";
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const std::string canRun = asNobody + "test -x '" + QALIX_EXPORT_PROGRAM + "' 2>/dev/null";
    if (std::system(canRun.c_str()) != 0)
        return std::nullopt;
    return asNobody;
}

}  // namespace qalix::test
