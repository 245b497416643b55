// SPDX-License-Identifier: MIT
#include <iostream>
#include <string>
#include <vector>

#include "commands/export_command.h"
#include "commands/standard_descriptors.h"
#include "commands/system_locale.h"

int main(int argc, char** argv)
{
    if (!qalix::OpenClosedStandardDescriptors())
        return 1;
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qalix::RunExport(args, std::cout, std::cerr, qalix::SystemDecimalPoint());
}
