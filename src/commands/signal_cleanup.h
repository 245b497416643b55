// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>

#include <string>

namespace qalix {

/// Removes the file `name` in the folder open as `folderFd` if SIGINT, SIGTERM,
/// SIGHUP or SIGPIPE ends the program before ForgetOnSignal(slot); the program
/// then still ends with that signal's usual status. Installs the handlers on
/// first use, for each of these signals that is not ignored. Returns the slot,
/// or -1 when all slots are taken (the file then stays after such a signal).
/// For one thread; `folderFd` must stay open until ForgetOnSignal.
int RemoveOnSignal(int folderFd, const std::string& name);

/// Ends what RemoveOnSignal(…) began; a slot of -1 is ignored.
void ForgetOnSignal(int slot);

/// Holds back SIGINT, SIGTERM, SIGHUP and SIGPIPE while it lives, for steps
/// that a signal must not cut apart, such as giving a file a name and noting
/// it for removal, or moving it into place and forgetting that note. Keep it
/// short: nothing that may wait for long.
class HoldSignals {
public:
    HoldSignals();
    ~HoldSignals();
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

private:
    sigset_t previous_;
};

}  // namespace qalix
