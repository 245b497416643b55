// SPDX-License-Identifier: MIT
#include "commands/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace qalix {

namespace {

// A signal handler can reach no object of its caller, so the names it removes
// sit in this one process-wide table: fixed size, filled before the handler
// may need it, and read only with async-signal-safe calls.
struct PendingRemoval {
    volatile std::sig_atomic_t used = 0;
    int folderFd = -1;
    char name[NAME_MAX + 1] = {};
};
// Every save holds at most two names at a time; the exporter saves two files at once.
PendingRemoval pendingRemovals[8];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemovePendingAndEnd(int signal)
{
    const int savedErrno = errno;
    for (PendingRemoval& removal : pendingRemovals) {
        if (removal.used)
            ::unlinkat(removal.folderFd, removal.name, 0);
    }
    // The signal is blocked while its handler runs: it ends the program,
    // with the usual status, right after this returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    errno = savedErrno;
}

void InstallHandlersOnce()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int signal : kCleanedSignals) {
        struct sigaction current {};
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = RemovePendingAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : kCleanedSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int RemoveOnSignal(int folderFd, const std::string& name)
{
    if (name.size() > NAME_MAX)
        return -1;
    InstallHandlersOnce();
    for (int slot = 0; slot < static_cast<int>(std::size(pendingRemovals)); ++slot) {
        PendingRemoval& removal = pendingRemovals[slot];
        if (removal.used)
            continue;
        removal.folderFd = folderFd;
        std::memcpy(removal.name, name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // filled before it is marked used
        removal.used = 1;
        return slot;
    }
    return -1;
}

void ForgetOnSignal(int slot)
{
    if (slot >= 0 && slot < static_cast<int>(std::size(pendingRemovals)))
        pendingRemovals[slot].used = 0;
}

HoldSignals::HoldSignals()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kCleanedSignals)
        sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HoldSignals::~HoldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace qalix
