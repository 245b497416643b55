// SPDX-License-Identifier: MIT
#include "commands/window_arguments.h"

#include <gtest/gtest.h>

namespace qalix {
namespace {

// One parse of the window's command line: the input, and either the exact error or the values it
// must produce.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> args;
    std::string error;  // "" when the arguments are good
    std::vector<std::string> captures = {};
    // The limit used when no --max-records is given.
    int maxRecords = RecordStore::kCapacity;
    std::string server = {};  // HOST:PORT as the window names it
};
void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class WindowArgumentsTable : public testing::TestWithParam<ArgumentsCase> {};

// The parsed values are only checked when no error is expected, since nothing is promised about
// them after a refusal.
TEST_P(WindowArgumentsTable, AreReadOrRefusedWithTheReason)
{
    const ArgumentsCase& c = GetParam();
    WindowArguments parsed;
    EXPECT_EQ(ParseWindowArguments(c.args, parsed), c.error);
    if (!c.error.empty())
        return;
    EXPECT_EQ(parsed.captures, c.captures);
    EXPECT_EQ(parsed.maxRecords, c.maxRecords);
    // No server parsed is compared as "", matching the default of ArgumentsCase::server.
    EXPECT_EQ(parsed.server ? HostPortText(*parsed.server) : "", c.server);
}

// A refused value is reported as this text followed by `, not "VALUE"` in quotes, while a missing
// value gives the bare text.
const std::string kLimitError = "--max-records needs a whole number from 1 to 1000000";
const std::string kServerError = "--kiss needs HOST:PORT (an IPv6 address in brackets)";

// The limit is accepted from 1 to 1000000, both as a separate argument and after '='. Captures are
// kept byte for byte, even "-x". After "--" everything counts as a capture, and a near miss such
// as "--max-record" is a capture too, not a shortened option. With --kiss and no limit the
// expected limit is 1000.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowArgumentsTable,
    testing::Values(
        ArgumentsCase{"nothing", {}, ""},
        ArgumentsCase{"captures_as_given", {"a.kss", "caf\xe9.kss", "-x"}, "", {"a.kss", "caf\xe9.kss", "-x"}},
        ArgumentsCase{"limit_before_captures", {"--max-records", "50000", "a.kss"}, "", {"a.kss"}, 50000},
        ArgumentsCase{"limit_with_equals_after_captures", {"a.kss", "--max-records=1000000"}, "", {"a.kss"}, 1000000},
        ArgumentsCase{"limit_of_one", {"--max-records", "1"}, "", {}, 1},
        ArgumentsCase{"limit_zero", {"--max-records", "0"}, kLimitError + ", not \"0\""},
        ArgumentsCase{"limit_negative", {"--max-records=-5"}, kLimitError + ", not \"-5\""},
        ArgumentsCase{"limit_above_the_most", {"--max-records", "1000001"}, kLimitError + ", not \"1000001\""},
        ArgumentsCase{"limit_beyond_int", {"--max-records", "99999999999999999999"},
                      kLimitError + ", not \"99999999999999999999\""},
        ArgumentsCase{"limit_not_a_number", {"--max-records", "10k"}, kLimitError + ", not \"10k\""},
        ArgumentsCase{"limit_empty", {"--max-records="}, kLimitError + ", not \"\""},
        ArgumentsCase{"limit_missing", {"--max-records"}, kLimitError},
        ArgumentsCase{"server", {"--kiss", "localhost:8001"}, "", {}, 1000, "localhost:8001"},
        ArgumentsCase{"server_ipv6_with_limit", {"--kiss=[::1]:8100", "--max-records", "20000"}, "", {}, 20000,
                      "[::1]:8100"},
        ArgumentsCase{"server_without_port", {"--kiss", "localhost"}, kServerError + ", not \"localhost\""},
        ArgumentsCase{"server_missing", {"--kiss"}, kServerError},
        ArgumentsCase{"server_and_captures", {"--kiss", "localhost:8001", "a.kss"},
                      "--kiss receives live and takes no capture files, not \"a.kss\""},
        ArgumentsCase{"captures_after_double_dash", {"--", "--kiss", "--max-records=5"}, "", {"--kiss", "--max-records=5"}},
        ArgumentsCase{"other_double_dash_names_are_captures", {"--max-record", "5"}, "", {"--max-record", "5"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qalix
