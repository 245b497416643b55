// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qalix {

/// Where a KISS server listens.
struct HostPort {
    std::string host;  ///< a host name, an IPv4 address or an IPv6 address (without brackets)
    std::uint16_t port = 0;
};

/// "HOST:PORT", with an IPv6 address in brackets ("[::1]:8001"); no value
/// for anything else.
std::optional<HostPort> ParseHostPort(std::string_view text);

/// "host:port" as the user would write it, brackets around an IPv6 address.
std::string HostPortText(const HostPort& where);

/// Connects to `where`, trying each of its addresses for at most `timeoutMs`
/// and giving up early when `cancelFd` (-1 for none) becomes readable.
/// Returns a non-blocking socket, or -1 with `error` set to the reason.
int ConnectTcp(const HostPort& where, int timeoutMs, int cancelFd, std::string& error);

}  // namespace qalix
