/*
 * Tracks outstanding logout codes, each mapped to the wall-clock time in ms when it was allocated.
 * StartWait and FinishWaitIfDone end a timed wait once the map is empty or m_waitLimit has passed.
 * WaitAtExit instead pumps a filtered set of messages until the codes are freed or the limit runs
 * out.
 */
#include "LogoutCodes.h"

#include <atomic>

#include "nimbo/Message.h"
#include "support/DiagLog.h"

namespace {

// Codes stay unique across every holder in the process.
std::atomic<int32_t> g_lastCode{0};

constexpr UINT kPluginCall = 0x5500;
constexpr UINT kTaskNotify = 0x5501;
constexpr UINT kTaskDone = 0x5502;
constexpr UINT kUiRefresh = 0x5401;

}  // namespace

int64_t CLogoutCodes::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int32_t CLogoutCodes::Alloc() {
    // Codes come from one process-wide counter, so two holders don't hand out the same code. The
    // first code is 1.
    const int32_t code = ++g_lastCode;
    m_codes[code] = NowMs();
    return code;
}

void CLogoutCodes::Free(int32_t code) {
    m_codes.erase(code);
}

void CLogoutCodes::StartWait() {
    if (m_waitStart == 0) {
        m_waitStart = NowMs();
    }
}

bool CLogoutCodes::FinishWaitIfDone() {
    if (m_waitStart == 0) {
        return false;
    }
    // With a 3000 ms limit and a wait started at t, codes still held at t+3000 keep it waiting. At
    // t+3001 the wait ends and every code is cleared.
    if (!m_codes.empty() && NowMs() - m_waitStart <= m_waitLimit.count()) {
        return false;
    }
    Clear();
    return true;
}

void CLogoutCodes::Clear() {
    m_waitStart = 0;
    m_codes.clear();
}

bool CLogoutCodes::PassesExitFilter(UINT message) {
    return message == WM_TIMER || message == kPluginCall || message == kTaskNotify ||
           message == kTaskDone || message == kUiRefresh;
}

bool CLogoutCodes::WaitAtExit() {
    const auto deadline = std::chrono::steady_clock::now() + m_waitLimit;
    while (!m_codes.empty()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            DIAG_LOG(4, u"wait for timeout");
            return false;
        }
        nimbo::WaitForQueueInput(static_cast<DWORD>(kExitWaitStep.count()));
        MSG message;
        // Every queued message is removed, but only the timer message and the four listed ones are
        // dispatched; the rest are dropped. The loop stops as soon as a dispatched handler frees
        // the last code.
        while (!m_codes.empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (PassesExitFilter(message.message)) {
                DispatchMessageW(&message);
            }
        }
    }
    return true;
}
