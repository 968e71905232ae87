// A process this process started: waiting for it to end, its exit code, and reaping it so that
// no zombie stays behind. Shared by the process and thread handles of the child; any thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>

#include "nimbo/UniqueFd.h"
#include "nimbo/WinTypes.h"

namespace nimbo::detail {

class ChildProcess {
public:
    explicit ChildProcess(pid_t pid);
    // Reaps the child now when it has ended, else in the background once it does.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // WAIT_OBJECT_0 once the child has ended, WAIT_TIMEOUT when the time (INFINITE allowed)
    // ran out first.
    DWORD Wait(DWORD milliseconds);
    // Nothing while the child runs.
    std::optional<DWORD> ExitCode();

private:
    // Reaps the child if it has ended; true once it has.
    bool Reap();
    bool WaitReadable(int timeoutMs) const;

    const pid_t m_pid;
    // Readable once the child ends; not open on kernels without pidfd_open.
    const UniqueFd m_pidfd;
    std::mutex m_mutex;
    bool m_ended = false;
    DWORD m_exitCode = 0;
};

}  // namespace nimbo::detail
