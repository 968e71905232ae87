// The toolkit's timer service: one hidden window (class "CMultimediaTimer_ClassName") serves every
// toolkit timer. A client asks for a timer with an interval and gets a number; a multimedia timer
// callback posts that number to the service window, which calls the client on the user-interface
// thread. Stopping a timer forgets its number; End stops them all. User-interface thread, except
// the multimedia callback, which only posts.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "nimbo/WinTypes.h"

namespace X {

class TimerService {
public:
    static constexpr const char16_t* kClassName = u"CMultimediaTimer_ClassName";
    using Client = std::function<void()>;

    TimerService() = default;
    ~TimerService();
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Creates the service window; false when it cannot.
    bool Start(HMODULE module);
    // Stops every timer and destroys the window.
    void End();
    bool IsRunning() const;

    // The timer's number (never 0), or 0 when the service is not running.
    int SetTimer(unsigned intervalMs, Client client);
    void KillTimer(int id);
    size_t ActiveTimers() const { return m_timers.size(); }

private:
    // What the multimedia callback reads; pending keeps a slow thread from piling up ticks.
    struct Tick {
        HWND window;
        int id;
        std::atomic<bool> pending{false};
    };
    struct Entry {
        unsigned systemTimer = 0;
        std::unique_ptr<Tick> tick;
        Client client;
    };

    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnTick(int id);

    HWND m_hwnd = nullptr;
    std::map<int, Entry> m_timers;
    int m_nextId = 1;
};

}  // namespace X
