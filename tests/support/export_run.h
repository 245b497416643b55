// SPDX-License-Identifier: MIT
#pragma once

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace qalix::test
