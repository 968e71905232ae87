// The logout codes on their own: the wait they impose and the exit wait's message filter.
#include "LogoutCodes.h"

#include <gtest/gtest.h>

#include <thread>

#include "Watchdog.h"
#include "nimbo/Message.h"

namespace nimbo::test {
namespace {

// Codes come out consecutively, so the second is the first plus one. Before StartWait,
// FinishWaitIfDone reports false. After StartWait, it stays false until every allocated code is
// freed. It then returns true once and leaves the codes not waiting.
TEST(LogoutCodesTest, AWaitEndsWhenTheLastCodeIsFreedAndClearsEverything) {
    CLogoutCodes codes;
    EXPECT_FALSE(codes.FinishWaitIfDone()) << "no logout waits";
    const int32_t first = codes.Alloc();
    const int32_t second = codes.Alloc();
    EXPECT_EQ(second, first + 1);
    codes.StartWait();
    EXPECT_FALSE(codes.FinishWaitIfDone());
    codes.Free(first);
    // A code that was never allocated is ignored, so the wait still counts the second code as
    // outstanding.
    codes.Free(12345);
    EXPECT_FALSE(codes.FinishWaitIfDone());
    codes.Free(second);
    EXPECT_TRUE(codes.FinishWaitIfDone());
    EXPECT_FALSE(codes.IsWaiting());
}

// With a 100 ms limit, a code that is never freed still lets the wait finish once the limit has
// passed. Finishing at the limit also drops the outstanding codes. The watchdog fails the test if
// anything here hangs for 10 s.
TEST(LogoutCodesTest, AWaitEndsAtItsLimitWithCodesStillOutstanding) {
    Watchdog watchdog(std::chrono::seconds(10), "logout wait limit");
    CLogoutCodes codes(std::chrono::milliseconds(100));
    codes.Alloc();
    codes.StartWait();
    EXPECT_FALSE(codes.FinishWaitIfDone());
    // 150 ms puts the wait 50 ms past its 100 ms limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(codes.FinishWaitIfDone());
    EXPECT_FALSE(codes.HasOutstanding());
}

// PassesExitFilter is a static check on the message number alone, so it needs no instance or
// window. WM_TIMER and the listed application numbers pass. The other two, including WM_CLOSE, are
// refused.
TEST(LogoutCodesTest, TheExitWaitServesOnlyTimersCallsAndWorkerResults) {
    struct Case {
        UINT message;
        bool passes;
    };
    const Case cases[] = {{WM_TIMER, true}, {0x5500, true},  {0x5501, true},   {0x5502, true},
                          {0x5401, true},   {0x0100, false}, {WM_CLOSE, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CLogoutCodes::PassesExitFilter(c.message), c.passes) << c.message;
    }
}

// A keyboard message arriving during the exit wait is discarded; the wait ends when a worker
// result it serves frees the last code.
TEST(LogoutCodesTest, TheExitWaitDiscardsOtherMessagesAndEndsWhenTheCodesAreFreed) {
    Watchdog watchdog(std::chrono::seconds(20), "exit wait");
    // The state the window procedure reaches through GWLP_USERDATA. It records every message it is
    // handed and frees the held code when 0x5501 arrives.
    struct Window {
        CLogoutCodes codes;
        int32_t code = 0;
        std::vector<UINT> seen;
    } state;
    state.code = state.codes.Alloc();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpszClassName = u"LogoutCodesTestWindow";
    // A captureless lambda converts to the plain function pointer WNDCLASSEXW needs. That is why
    // the state goes through the window's user data rather than a capture.
    windowClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Messages sent during CreateWindowExW arrive before SetWindowLongPtrW stores the state,
        // so the null check keeps them out of seen.
        if (window != nullptr) {
            window->seen.push_back(message);
            if (message == 0x5501) {
                window->codes.Free(window->code);
            }
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    // The HWND_MESSAGE parent makes a message-only window. Posted messages reach it through this
    // thread's queue, which is the queue WaitAtExit pumps.
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    PostMessageW(window, 0x0100, 0, 0);
    PostMessageW(window, 0x5501, 0, 0);
    // Both messages are queued before the wait starts. The wait returns true, and only 0x5501
    // shows up in seen. So the other message was removed without being dispatched, and the code
    // freed by 0x5501 ended the wait.
    EXPECT_TRUE(state.codes.WaitAtExit());
    EXPECT_EQ(state.seen, std::vector<UINT>{0x5501});
    // The window is destroyed before its class is unregistered, because Windows refuses to
    // unregister a class that still has windows.
    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, nullptr);
}

}  // namespace
}  // namespace nimbo::test
