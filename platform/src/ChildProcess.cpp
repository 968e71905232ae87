#include "ChildProcess.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

// glibc 2.36 declares pidfd_open without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include "nimbo/Handle.h"

namespace nimbo::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd, an ended child is noticed by asking this often.
constexpr int kReapPollMs = 5;

DWORD ExitCodeOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) {
        return static_cast<DWORD>(info.si_status);
    }
    return 128 + static_cast<DWORD>(info.si_status);
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid) : m_pid(pid), m_pidfd(::pidfd_open(pid, 0)) {}

ChildProcess::~ChildProcess() {
    if (Reap()) {
        return;
    }
    // Nobody waits any more: a thread of its own takes the exit status when it comes.
    std::thread([pid = m_pid] {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 && errno == EINTR) {
        }
    }).detach();
}

bool ChildProcess::Reap() {
    std::lock_guard lock(m_mutex);
    if (m_ended) {
        return true;
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG) != 0) {
        // Someone else took the status (SIGCHLD ignored, or a wait for any child): it has ended.
        m_ended = errno == ECHILD;
        return m_ended;
    }
    if (info.si_pid != m_pid) {
        return false;
    }
    m_ended = true;
    m_exitCode = ExitCodeOf(info);
    return true;
}

bool ChildProcess::WaitReadable(int timeoutMs) const {
    if (!m_pidfd.Valid()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, kReapPollMs)));
        return true;
    }
    pollfd entry{.fd = m_pidfd.Get(), .events = POLLIN, .revents = 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

DWORD ChildProcess::Wait(DWORD milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (Reap()) {
            return WAIT_OBJECT_0;
        }
        int timeoutMs = -1;
        if (milliseconds != INFINITE) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return WAIT_TIMEOUT;
            }
            timeoutMs = static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
        } else if (!m_pidfd.Valid()) {
            timeoutMs = kReapPollMs;
        }
        WaitReadable(timeoutMs);
    }
}

std::optional<DWORD> ChildProcess::ExitCode() {
    if (!Reap()) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    return m_exitCode;
}

}  // namespace nimbo::detail
