// SPDX-License-Identifier: MIT
// A program started by a test, with its standard output and error read as
// they come, for programs that run until they are told to stop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace qalix::test {

class ChildProcess {
public:
    /// Starts `program` with `args` in the working directory `folder`.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder)
    {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (::chdir(folder.c_str()) != 0)
                ::_exit(127);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~ChildProcess()
    {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Reads until standard output holds `lines` lines or `timeout` passes; returns what it holds.
    const std::string& WaitForLines(std::size_t lines, std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (CountLines(out) < lines && std::chrono::steady_clock::now() < until)
            ReadSome(50);
        return out;
    }
    /// Reads until standard error holds `text` or `timeout` passes.
    bool WaitForError(const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (err.find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
            ReadSome(50);
        return err.find(text) != std::string::npos;
    }
    /// Sends `signal`, reads everything left and returns the exit status (128 + signal when killed by one).
    int Stop(int signal)
    {
        ::kill(pid_, signal);
        while (ReadSome(5000)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

    std::string out;
    std::string err;

private:
    static std::size_t CountLines(const std::string& text)
    {
        std::size_t n = 0;
        for (char c : text)
            n += c == '\n';
        return n;
    }
    // False once both streams are closed.
    bool ReadSome(int timeoutMs)
    {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs) <= 0)
            return false;
        bool open = false;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
                open = true;
            }
        }
        return open;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int status_ = -1;
};

}  // namespace qalix::test
