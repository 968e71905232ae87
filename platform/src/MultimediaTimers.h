// The process's multimedia timers and the one thread that runs their callbacks, started with the
// first timer. One lock guards the schedule; callbacks run outside it. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "nimbo/MultimediaTimer.h"

namespace nimbo::detail {

class MultimediaTimers {
public:
    using Clock = std::chrono::steady_clock;

    static MultimediaTimers& Instance();

    UINT Set(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic);
    bool Kill(UINT id);

private:
    struct Timer {
        Clock::time_point due;
        std::chrono::milliseconds period;
        LPTIMECALLBACK callback;
        DWORD_PTR user;
        bool periodic;
    };

    MultimediaTimers() = default;
    ~MultimediaTimers();
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<UINT, Timer> m_timers;
    UINT m_nextId = 1;
    UINT m_running = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace nimbo::detail
