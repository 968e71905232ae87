// The WM_TIMER timers of one thread: each reported at most once per period however late it is
// looked at, the earliest due first. Not thread-safe: the owning queue guards it with its lock.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "MessageFilter.h"
#include "nimbo/Message.h"

namespace nimbo::detail {

class MessageTimers {
public:
    using Clock = std::chrono::steady_clock;

    // Replaces the timer (hwnd, id) if there is one. A thread timer (hwnd null) that is not yet
    // set gets a fresh id, unique in the process. Gives the id in use.
    UINT_PTR Set(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc, Clock::time_point now);
    bool Kill(HWND hwnd, UINT_PTR id);
    void KillWindow(HWND hwnd);
    void Clear();
    bool Has(HWND hwnd, UINT_PTR id, TIMERPROC proc) const;

    // The WM_TIMER of the earliest timer that matches and is due; when taken, the timer starts
    // a new period from now.
    std::optional<MSG> TakeDue(const MessageFilter& filter, bool take, Clock::time_point now);
    // When the next matching timer is due (any timer when filter is null).
    std::optional<Clock::time_point> NextDue(const MessageFilter* filter) const;

private:
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        std::chrono::milliseconds period;
        TIMERPROC proc;
        Clock::time_point due;
    };

    Timer* Find(HWND hwnd, UINT_PTR id);

    std::vector<Timer> m_timers;
};

}  // namespace nimbo::detail
