// The logout codes: components that must finish their own work before a logout (or the
// plug-in's exit) goes on take a code and free it when done. A logout waits from the moment it
// starts until no code is outstanding or the wait limit has passed; then the wait and every code
// are cleared. Codes are consecutive for the whole process. Lives on the user-interface thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>

#include "nimbo/WinTypes.h"

class CLogoutCodes {
public:
    static constexpr std::chrono::milliseconds kDefaultWaitLimit{60000};
    // The exit wait looks at the codes after each step of this length without a message.
    static constexpr std::chrono::milliseconds kExitWaitStep{200};

    explicit CLogoutCodes(std::chrono::milliseconds waitLimit = kDefaultWaitLimit)
        : m_waitLimit(waitLimit) {}
    CLogoutCodes(const CLogoutCodes&) = delete;
    CLogoutCodes& operator=(const CLogoutCodes&) = delete;

    int32_t Alloc();
    // Unknown codes are ignored.
    void Free(int32_t code);
    bool HasOutstanding() const { return !m_codes.empty(); }

    // Records the start of a logout's wait, unless one is recorded already.
    void StartWait();
    bool IsWaiting() const { return m_waitStart != 0; }
    // The periodic check of a waiting logout: true (the wait and every code cleared) when no code
    // is outstanding or the wait limit has passed; false while the logout must go on waiting or
    // none waits.
    bool FinishWaitIfDone();

    // Waits in place until no code is outstanding, serving only the timer, the carried calls and
    // the worker results meanwhile (every other message of the thread is discarded); gives up
    // after the wait limit with "wait for timeout" in the diagnostic log. True when the codes
    // were freed.
    bool WaitAtExit();
    // Forgets the wait and every code.
    void Clear();

    void SetWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }

    // The messages the exit wait lets through.
    static bool PassesExitFilter(UINT message);

private:
    static int64_t NowMs();

    std::map<int32_t, int64_t> m_codes;  // code -> time of allocation, ms since 1970
    int64_t m_waitStart = 0;             // ms since 1970; 0: no logout waits
    std::chrono::milliseconds m_waitLimit;
};
