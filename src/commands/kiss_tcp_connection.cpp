// SPDX-License-Identifier: MIT
#include "commands/kiss_tcp_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace qalix {

// Parses and prints host:port text and opens a TCP connection to it. ParseHostPort accepts a
// bracketed IPv6 address, or a name or IPv4 address with exactly one colon, and HostPortText
// writes that form back. ConnectTcp resolves the host, then tries each resolved address in turn
// with a non-blocking connect. It waits in poll for the connect to finish, the timeout, or the
// cancel descriptor to become readable.
std::optional<HostPort> ParseHostPort(std::string_view text)
{
    HostPort where;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // "]:" must follow the address at once: "[::1]" and "[::1]x80" fail, while "[]:80" passes
        // here but fails the empty host check below.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        where.host = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        // A second colon anywhere refuses the text rather than splitting it at the last one:
        // "a:b:80" gives no value.
        if (colon == std::string_view::npos || text.find(':') != colon)
            return std::nullopt;  // a bare IPv6 address needs its brackets
        where.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars must use up the whole port, so "", "80x" and "+80" fail; port 0 and anything
    // above 65535 are refused too.
    if (where.host.empty() || ec != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535)
        return std::nullopt;
    where.port = static_cast<std::uint16_t>(number);
    return where;
}

std::string HostPortText(const HostPort& where)
{
    // A colon in the host can only be an IPv6 address, so its brackets come back: {"::1", 8001}
    // gives "[::1]:8001".
    const bool ipv6 = where.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + where.host + "]" : where.host) + ":" + std::to_string(where.port);
}

int ConnectTcp(const HostPort& where, int timeoutMs, int cancelFd, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(where.port);
    if (const int status = ::getaddrinfo(where.host.c_str(), port.c_str(), &hints, &found); status != 0) {
        error = ::gai_strerror(status);
        return -1;
    }
    int connected = -1;
    // The reason left if the list holds no address; each failed address overwrites it, so the last
    // failure is reported.
    error = "no address";
    for (const addrinfo* a = found; a && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        int result = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS) {
            pollfd waits[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
            // The timeout is per address, so three unreachable addresses can take up to three
            // times timeoutMs.
            const int ready = ::poll(waits, cancelFd >= 0 ? 2 : 1, timeoutMs);
            if (ready > 0 && (waits[1].revents & POLLIN)) {
                ::close(fd);
                error = "cancelled";
                break;
            }
            // A poll that times out or fails keeps ETIMEDOUT; a ready socket reports the connect's
            // outcome through SO_ERROR.
            int soError = ETIMEDOUT;
            socklen_t length = sizeof soError;
            if (ready > 0)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            result = soError == 0 ? 0 : -1;
            // Set so the shared failure branch below reports this connect's error.
            errno = soError;
        }
        if (result == 0) {
            connected = fd;
        } else {
            error = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

}  // namespace qalix
