/*
 * Keeps one thread's timers in a vector searched linearly by (hwnd, id). The queue changes them
 * with Set, Kill, KillWindow and Clear, gets WM_TIMER messages from TakeDue, and asks NextDue how
 * long to sleep. Each timer holds a single due time, so however many periods were missed, it
 * yields one message. Taking that message restarts the period from the time of taking.
 */
#include "MessageTimers.h"

#include <algorithm>
#include <atomic>

#include "nimbo/System.h"

namespace nimbo::detail {

namespace {

UINT_PTR FreshThreadTimerId() {
    // Process-wide and starting at 1; relaxed order suffices because only uniqueness matters.
    static std::atomic<UINT_PTR> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::chrono::milliseconds ClampedPeriod(UINT elapse) {
    // Out-of-range periods are clamped, so elapse 0 becomes USER_TIMER_MINIMUM.
    return std::chrono::milliseconds(std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

}  // namespace

MessageTimers::Timer* MessageTimers::Find(HWND hwnd, UINT_PTR id) {
    auto found = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
        return timer.hwnd == hwnd && timer.id == id;
    });
    return found == m_timers.end() ? nullptr : &*found;
}

UINT_PTR MessageTimers::Set(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc,
                            Clock::time_point now) {
    const auto period = ClampedPeriod(elapse);
    // An existing timer is replaced whole: its period restarts from now and it keeps its id,
    // including a thread timer's fresh id.
    if (Timer* existing = Find(hwnd, id)) {
        *existing = Timer{hwnd, id, period, proc, now + period};
        return id;
    }
    // A new thread timer ignores the caller's id.
    if (hwnd == nullptr) {
        id = FreshThreadTimerId();
    }
    m_timers.push_back(Timer{hwnd, id, period, proc, now + period});
    // A window timer with id 0 is legal; the caller still needs a non-zero success.
    return id != 0 ? id : 1;
}

bool MessageTimers::Kill(HWND hwnd, UINT_PTR id) {
    const auto removed = std::erase_if(
        m_timers, [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    return removed != 0;
}

void MessageTimers::KillWindow(HWND hwnd) {
    std::erase_if(m_timers, [&](const Timer& timer) { return timer.hwnd == hwnd; });
}

void MessageTimers::Clear() {
    m_timers.clear();
}

bool MessageTimers::Has(HWND hwnd, UINT_PTR id, TIMERPROC proc) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
        return timer.hwnd == hwnd && timer.id == id && timer.proc == proc;
    });
}

std::optional<MSG> MessageTimers::TakeDue(const MessageFilter& filter, bool take,
                                          Clock::time_point now) {
    Timer* earliest = nullptr;
    for (Timer& timer : m_timers) {
        // On equal due times, the strict comparison keeps the earlier timer in the vector.
        if (timer.due <= now && filter.Matches(timer.hwnd, WM_TIMER) &&
            (earliest == nullptr || timer.due < earliest->due)) {
            earliest = &timer;
        }
    }
    if (earliest == nullptr) {
        return std::nullopt;
    }
    MSG msg{};
    msg.hwnd = earliest->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = earliest->id;
    msg.lParam = reinterpret_cast<LPARAM>(earliest->proc);
    msg.time = GetTickCount();
    if (take) {
        // The next due time counts from now, not from the old due time. For example, with a 100 ms
        // period, a timer due at 1000 and taken at 1350 is next due at 1450, not 1100.
        earliest->due = now + earliest->period;
    }
    return msg;
}

std::optional<MessageTimers::Clock::time_point> MessageTimers::NextDue(
    const MessageFilter* filter) const {
    std::optional<Clock::time_point> next;
    for (const Timer& timer : m_timers) {
        // The result may already be in the past, which makes the caller's wait return at once.
        if ((filter == nullptr || filter->Matches(timer.hwnd, WM_TIMER)) &&
            (!next || timer.due < *next)) {
            next = timer.due;
        }
    }
    return next;
}

}  // namespace nimbo::detail
