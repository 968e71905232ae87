/*
 * Tests window and thread timers. Ticks arrive as WM_TIMER on the owner thread and stop after
 * KillTimer. Thread timers get fresh ids and call their procedure. Overdue ticks collapse into
 * one, and setting an id again replaces its timer. Destroying a window kills its timers, and a due
 * timer makes the queue's wake descriptor readable.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "MessageTestSupport.h"
#include "Watchdog.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {

using nimbo::test::CreateHandlerWindow;
using nimbo::test::IsReadable;
using nimbo::test::LoopThread;
using nimbo::test::MessageHandler;
using nimbo::test::RunOnFreshThread;

// Removes and counts only this window's WM_TIMER messages, leaving anything else queued.
int CountTimerMessages(HWND hwnd) {
    int count = 0;
    MSG msg{};
    while (PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ++count;
    }
    return count;
}

// Counts the WM_TIMER messages of one timer, with the thread each arrived on.
class TimerCounter {
public:
    // Only timer id 9 is counted. WM_NULL is answered with 0 so the test can send it as a round
    // trip through the owner's loop. The mutex guards the fields because the handler runs on the
    // owner thread while the test thread reads them.
    MessageHandler handler = [this](HWND, UINT message, WPARAM wParam,
                                    LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER && wParam == 9) {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_threads.insert(GetCurrentThreadId());
            m_changed.notify_all();
            return 0;
        }
        return message == WM_NULL ? std::optional<LRESULT>(0) : std::nullopt;
    };

    void WaitFor(int count) {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wakeups and a count that was already reached before the
        // call.
        m_changed.wait(lock, [&] { return m_count >= count; });
    }
    int Count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    std::set<DWORD> Threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    std::set<DWORD> m_threads;
};

TEST(MessageTimerTest, ATimerTicksOnTheOwnerThreadUntilKilled) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "window timer");
    TimerCounter counter;
    HWND hwnd = nullptr;
    LoopThread owner([&] {
        hwnd = CreateHandlerWindow(&counter.handler);
        // Set on the owner thread; a window timer's result is its own id.
        EXPECT_EQ(SetTimer(hwnd, 9, 10, nullptr), 9u);
    });
    // The main thread does not own hwnd, so setting a timer on it fails with
    // ERROR_WINDOW_OF_OTHER_THREAD.
    EXPECT_EQ(SetTimer(hwnd, 10, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_WINDOW_OF_OTHER_THREAD);

    counter.WaitFor(3);
    EXPECT_EQ(counter.Threads(), std::set<DWORD>{owner.Id()});
    EXPECT_TRUE(KillTimer(hwnd, 9));
    // The second kill fails because the timer no longer exists.
    EXPECT_FALSE(KillTimer(hwnd, 9));
    // A round trip through the owner's loop ends any tick already taken out.
    SendMessageW(hwnd, WM_NULL, 0, 0);
    const int afterKill = counter.Count();
    // 100 ms spans ten 10 ms periods, so an unchanged count after the second round trip shows no
    // tick survived the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendMessageW(hwnd, WM_NULL, 0, 0);
    EXPECT_EQ(counter.Count(), afterKill);
}

// A global, because a timer procedure is a plain function pointer with no context.
std::multiset<UINT_PTR> g_ticks;

void RecordTick(HWND hwnd, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    g_ticks.insert(id);
}

void NeverCalled(HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "unset timer procedure ran";
}

TEST(MessageTimerTest, ThreadTimersGetFreshIdsAndCallTheirProcedure) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "thread timers");
    RunOnFreshThread([] {
        // With no window and id 0, SetTimer hands out a new nonzero id each time.
        const UINT_PTR first = SetTimer(nullptr, 0, 10, RecordTick);
        const UINT_PTR second = SetTimer(nullptr, 0, 10, RecordTick);
        EXPECT_NE(first, 0u);
        EXPECT_NE(second, 0u);
        EXPECT_NE(first, second);
        // Setting an existing thread-timer id again keeps that id and changes its period to 20 ms.
        EXPECT_EQ(SetTimer(nullptr, first, 20, RecordTick), first);

        // A WM_TIMER posted by anyone must not run a procedure no timer was set with.
        PostMessageW(nullptr, WM_TIMER, second, reinterpret_cast<LPARAM>(&NeverCalled));
        MSG msg{};
        // Loops until both ids have ticked. The forged WM_TIMER is dispatched along the way
        // without running NeverCalled.
        while (!g_ticks.contains(first) || !g_ticks.contains(second)) {
            ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
            DispatchMessageW(&msg);
        }
        EXPECT_TRUE(KillTimer(nullptr, first));
        EXPECT_TRUE(KillTimer(nullptr, second));
    });
}

TEST(MessageTimerTest, ALateTimerIsReportedOnce) {
    RunOnFreshThread([] {
        const HWND hwnd = CreateHandlerWindow(nullptr);
        // Sleeping 800 ms spans three 250 ms periods, yet only one WM_TIMER is queued.
        SetTimer(hwnd, 1, 250, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        EXPECT_EQ(CountTimerMessages(hwnd), 1);
        DestroyWindow(hwnd);
    });
}

TEST(MessageTimerTest, SettingAnIdAgainReplacesTheTimer) {
    RunOnFreshThread([] {
        const HWND hwnd = CreateHandlerWindow(nullptr);
        SetTimer(hwnd, 1, 10, nullptr);
        // The new period is USER_TIMER_MAXIMUM, so the replaced timer cannot fire within the next
        // 100 ms, and the call keeps id 1.
        EXPECT_EQ(SetTimer(hwnd, 1, USER_TIMER_MAXIMUM, nullptr), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(CountTimerMessages(hwnd), 0);
        EXPECT_TRUE(KillTimer(hwnd, 1));
        EXPECT_FALSE(KillTimer(hwnd, 1));
        DestroyWindow(hwnd);
    });
}

TEST(MessageTimerTest, DestroyingTheWindowKillsItsTimers) {
    RunOnFreshThread([] {
        const HWND hwnd = CreateHandlerWindow(nullptr);
        SetTimer(hwnd, 1, 10, nullptr);
        DestroyWindow(hwnd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        MSG msg{};
        // Nothing is queued after the destroy, so no tick was left behind.
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_FALSE(KillTimer(hwnd, 1));
    });
}

TEST(MessageTimerTest, TheWakeFdSignalsADueTimer) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "timer wake fd");
    RunOnFreshThread([] {
        const HWND hwnd = CreateHandlerWindow(nullptr);
        const int fd = nimbo::GetQueueWakeFd();
        SetTimer(hwnd, 1, 300, nullptr);
        // The 300 ms timer is not due yet.
        EXPECT_FALSE(IsReadable(fd, 0));
        EXPECT_TRUE(IsReadable(fd, 10000));
        EXPECT_EQ(CountTimerMessages(hwnd), 1);
        // The next period has begun.
        EXPECT_FALSE(IsReadable(fd, 0));
        KillTimer(hwnd, 1);
        // After the kill, 600 ms (two periods) pass without the descriptor becoming readable.
        EXPECT_FALSE(IsReadable(fd, 600));
        DestroyWindow(hwnd);
    });
}

}  // namespace
