// SPDX-License-Identifier: MIT
// A real TCP server on the loopback for tests of live reception: each
// connection it accepts is handed to the test's script on a thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <span>
#include <thread>

namespace qalix::test {

class KissServer {
public:
    /// Listens on 127.0.0.1 at a port the system chooses.
    KissServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~KissServer()
    {
        Join();
        ::close(fd_);
    }
    KissServer(const KissServer&) = delete;
    KissServer& operator=(const KissServer&) = delete;

    std::uint16_t Port() const { return port_; }

    /// Accepts the next connections, one after another, and runs `script` on
    /// each (the connection closes when it returns), on a thread of its own.
    void Serve(int connections, std::function<void(int client, int index)> script)
    {
        Join();
        thread_ = std::thread([this, connections, script = std::move(script)] {
            for (int i = 0; i < connections; ++i) {
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    return;
                script(client, i);
                ::close(client);
            }
        });
    }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    /// Sends all of `bytes`; false when the client went away.
    static bool Send(int client, std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace qalix::test
