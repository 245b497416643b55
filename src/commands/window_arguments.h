// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/kiss_tcp_connection.h"
#include "store/record_store.h"

namespace qalix {

/// The most records the window may be asked to keep: about 600 MB of records,
/// still a store the machine holds; qalix-export reads any number.
inline constexpr int kMostWindowRecords = 1'000'000;

/// What the window's command line asks for.
struct WindowArguments {
    std::vector<std::string> captures;  ///< as the system gave them, for one Open command
    int maxRecords = RecordStore::kCapacity;
    std::optional<HostPort> server;  ///< --kiss: receive live from this KISS server
};

/// The usage line of qalix-decoder.
inline constexpr const char* kWindowUsage = "Usage: qalix-decoder [--max-records N] [CAPTURE... | --kiss HOST:PORT]";

/// Reads the window's arguments (after the toolkit took its own):
/// `--max-records N`, `--kiss HOST:PORT` (also as `--option=value`), `--`
/// before captures whose names start with "--", and capture names. Returns
/// "" or what is wrong with them.
std::string ParseWindowArguments(std::span<const std::string> args, WindowArguments& out);

}  // namespace qalix
