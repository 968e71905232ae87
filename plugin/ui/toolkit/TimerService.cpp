/*
 * Each service has one message-only window. SetTimer starts a periodic multimedia timer whose
 * callback, on the system's timer thread, posts the timer's number to that window. Proc finds the
 * service through the window's user data, and OnTick calls the client on the window's thread. Each
 * Entry owns its Tick on the heap, so the address handed to the callback stays fixed while the map
 * changes.
 */
#include "ui/toolkit/TimerService.h"

#include "nimbo/Message.h"
#include "nimbo/MultimediaTimer.h"
#include "support/DiagLog.h"

namespace X {

namespace {

constexpr UINT kMsgTick = WM_USER + 1;

}  // namespace

TimerService::~TimerService() {
    End();
}

bool TimerService::Start(HMODULE module) {
    if (IsRunning()) {
        return true;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TimerService::Proc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
    m_hwnd =
        CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, this);
    if (m_hwnd == nullptr) {
        DIAG_LOG(2, u"X::TimerService::Start失败，无法创建定时器窗口！");
        return false;
    }
    // Proc reads the service from GWLP_USERDATA, set only here, so messages arriving before this
    // go to DefWindowProcW.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void TimerService::End() {
    // Every system timer is killed before the map is cleared, so no callback reads a freed Tick.
    for (auto& [id, entry] : m_timers) {
        timeKillEvent(entry.systemTimer);
    }
    m_timers.clear();
    if (m_hwnd != nullptr) {
        DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
        UnregisterClassW(kClassName, nullptr);
    }
}

bool TimerService::IsRunning() const {
    return m_hwnd != nullptr && IsWindow(m_hwnd);
}

int TimerService::SetTimer(unsigned intervalMs, Client client) {
    if (!IsRunning() || !client) {
        return 0;
    }
    // Numbers start at 1 and are never reused by one service, so 0 can mean failure; a failed
    // timer still uses up its number.
    const int id = m_nextId++;
    Entry entry;
    entry.tick = std::make_unique<Tick>();
    entry.tick->window = m_hwnd;
    entry.tick->id = id;
    entry.client = std::move(client);
    // The callback runs on the timer thread: it only posts the number to the service window.
    entry.systemTimer = timeSetEvent(
        std::max(1u, intervalMs), 1,
        [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
            auto* tick = reinterpret_cast<Tick*>(user);
            // pending allows at most one queued tick per timer; it is cleared in OnTick, so a slow
            // thread gets one call rather than a backlog.
            if (!tick->pending.exchange(true)) {
                PostMessageW(tick->window, kMsgTick, static_cast<WPARAM>(tick->id), 0);
            }
        },
        reinterpret_cast<DWORD_PTR>(entry.tick.get()), TIME_PERIODIC);
    if (entry.systemTimer == 0) {
        return 0;
    }
    m_timers.emplace(id, std::move(entry));
    return id;
}

void TimerService::KillTimer(int id) {
    const auto found = m_timers.find(id);
    if (found != m_timers.end()) {
        // After this returns the callback no longer runs, so the tick record can go.
        timeKillEvent(found->second.systemTimer);
        m_timers.erase(found);
    }
}

void TimerService::OnTick(int id) {
    const auto found = m_timers.find(id);
    // A tick already queued for a timer that has since been killed is dropped here.
    if (found == m_timers.end()) {
        return;
    }
    // pending is cleared before the client runs, so a tick during the client's work queues again.
    found->second.tick->pending = false;
    // The client may stop its own timer or others: call a copy.
    const Client client = found->second.client;
    client();
}

LRESULT TimerService::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* service = reinterpret_cast<TimerService*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == kMsgTick && service != nullptr) {
        service->OnTick(static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace X
