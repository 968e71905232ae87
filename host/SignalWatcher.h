// Turns SIGINT and SIGTERM into calls of a handler on a watcher thread of its own, where any
// code may run (the signal handler itself only writes the signal number into a pipe). One
// watcher may exist in a process at a time; destroying it restores the signals' previous
// handling and stops its thread. Create and destroy it on one thread.
#pragma once

#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "nimbo/UniqueFd.h"

namespace nimbo::host {

class SignalWatcher {
public:
    using Handler = std::function<void(int signal)>;

    // Null with a reason in error when the pipe or the signal handling cannot be set up, or
    // another watcher exists.
    static std::unique_ptr<SignalWatcher> Start(Handler handler, std::string& error);

    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM};

    SignalWatcher(Handler handler, UniqueFd readEnd, UniqueFd writeEnd);
    void Watch();

    Handler m_handler;
    UniqueFd m_readEnd;
    UniqueFd m_writeEnd;
    struct sigaction m_previous[std::size(kSignals)] = {};
    int m_installed = 0;
    std::thread m_thread;
};

}  // namespace nimbo::host
