// SPDX-License-Identifier: MIT
#include "commands/window_arguments.h"

#include <charconv>

namespace qalix {

namespace {

constexpr std::string_view kMaxRecords = "--max-records";
constexpr std::string_view kKiss = "--kiss";

// Accepts only text that is wholly a decimal number from 1 to kMostWindowRecords: "12x", "0",
// "-5", "" and numbers too large for an int all give nullopt.
std::optional<int> RecordLimit(std::string_view text)
{
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || number < 1 || number > kMostWindowRecords)
        return std::nullopt;
    return number;
}

}  // namespace

std::string ParseWindowArguments(std::span<const std::string> args, WindowArguments& out)
{
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Once "--" has been seen, and for any argument not starting with "--", the argument is a
        // capture name.
        if (!options || arg.rfind("--", 0) != 0) {
            out.captures.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        // Only the name before any "=" is compared, so "--kiss=h:1" and "--kiss h:1" both match,
        // and any other word starting with "--" is a capture name.
        const std::size_t equals = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, equals);
        if (name != kMaxRecords && name != kKiss) {
            out.captures.push_back(arg);  // a capture whose name starts with "--"
            continue;
        }
        // Without "=", the value is the next argument, taken even when it starts with "--"; after
        // the last argument there is none, and the error names no value.
        std::optional<std::string> value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        const std::string given = value ? ", not \"" + *value + "\"" : std::string();
        if (name == kMaxRecords) {
            const std::optional<int> limit = value ? RecordLimit(*value) : std::nullopt;
            if (!limit)
                return "--max-records needs a whole number from 1 to " + std::to_string(kMostWindowRecords) + given;
            out.maxRecords = *limit;
        } else {
            out.server = value ? ParseHostPort(*value) : std::nullopt;
            if (!out.server)
                return "--kiss needs HOST:PORT (an IPv6 address in brackets)" + given;
        }
    }
    // Checked after the loop, so the error comes whatever the order of --kiss and the capture
    // names.
    if (out.server && !out.captures.empty())
        return "--kiss receives live and takes no capture files, not \"" + out.captures.front() + "\"";
    return {};
}

}  // namespace qalix
