/*
 * Set puts a timer into a map keyed by id and wakes the single worker thread, which is started on
 * first use. Run repeatedly picks the entry due earliest, waits for it, and calls its callback
 * with the lock released, marking the id in m_running while it runs. Kill erases an entry and
 * waits until no callback with that id is running. The destructor stops and joins the worker
 * during static destruction.
 */
#include "MultimediaTimers.h"

#include <algorithm>

namespace nimbo::detail {

MultimediaTimers& MultimediaTimers::Instance() {
    static MultimediaTimers instance;
    return instance;
}

MultimediaTimers::~MultimediaTimers() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

UINT MultimediaTimers::Set(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic) {
    if (callback == nullptr || delay == 0) {
        return 0;
    }
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { Run(); });
    }
    const UINT id = m_nextId++;
    // Ids wrap past the top of UINT back to 1, because 0 means failure to timeSetEvent callers and
    // means nothing is running to m_running.
    if (m_nextId == 0) {
        m_nextId = 1;
    }
    const std::chrono::milliseconds period(delay);
    m_timers[id] = {Clock::now() + period, period, callback, user, periodic};
    m_changed.notify_all();
    return id;
}

bool MultimediaTimers::Kill(UINT id) {
    std::unique_lock lock(m_mutex);
    if (m_timers.erase(id) == 0) {
        return false;
    }
    // A callback of this timer running on the timer thread finishes first, unless it is the one
    // asking.
    if (std::this_thread::get_id() != m_thread.get_id()) {
        m_changed.wait(lock, [&] { return m_running != id; });
    }
    m_changed.notify_all();
    return true;
}

void MultimediaTimers::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const auto next = std::min_element(m_timers.begin(), m_timers.end(), [](auto& a, auto& b) {
            return a.second.due < b.second.due;
        });
        if (next == m_timers.end()) {
            m_changed.wait(lock);
            continue;
        }
        const auto now = Clock::now();
        if (next->second.due > now) {
            // A copy: while this thread waits, another may kill the timer and free its entry.
            const Clock::time_point due = next->second.due;
            m_changed.wait_until(lock, due);
            continue;
        }
        const UINT id = next->first;
        // The timer is copied because its entry may be erased, here or by Kill, while the callback
        // runs unlocked.
        const Timer timer = next->second;
        // Example: with a period of 10 ms, due at 100 ms and run at 125 ms, the next due time is
        // max(110, 125) = 125, so missed ticks collapse into one call.
        if (timer.periodic) {
            // A late callback does not pile up: the next one is a whole period from now at least.
            next->second.due = std::max(timer.due + timer.period, now);
        } else {
            m_timers.erase(next);
        }
        m_running = id;
        lock.unlock();
        timer.callback(id, 0, timer.user, 0, 0);
        lock.lock();
        m_running = 0;
        // Wakes any Kill that is waiting for this callback to finish.
        m_changed.notify_all();
    }
}

}  // namespace nimbo::detail

UINT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT event) {
    return nimbo::detail::MultimediaTimers::Instance().Set(delay, callback, user,
                                                           (event & TIME_PERIODIC) != 0);
}

UINT timeKillEvent(UINT timerId) {
    return nimbo::detail::MultimediaTimers::Instance().Kill(timerId) ? TIMERR_NOERROR
                                                                     : TIMERR_NOCANDO;
}
