/*
 * Tests SendMessageW within and across threads. The window procedure runs on the window's owner
 * thread, and two threads sending to each other finish without deadlock. A send back to a sender
 * that is still waiting is served during its wait. A sender blocked on a window whose thread ends,
 * or which is destroyed, is released with 0 and the procedure never sees the message.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <latch>
#include <thread>

#include "MessageTestSupport.h"
#include "Watchdog.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {

using nimbo::test::CreateHandlerWindow;
using nimbo::test::LoopThread;
using nimbo::test::MessageHandler;
using nimbo::test::RunOnFreshThread;

// Answers WM_USER with the id of the thread it runs on and notes whether it served another thread.
struct ThreadReporter {
    // -1 means the handler has not run yet. Once it runs, the field holds InSendMessage's result,
    // which tells a same-thread call apart from one served for another thread.
    BOOL inSendMessage = -1;
    MessageHandler handler = [this](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER) {
            return std::nullopt;
        }
        inSendMessage = InSendMessage();
        return GetCurrentThreadId();
    };
};

TEST(MessageSendTest, TheProcedureRunsOnTheOwnerThread) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "send to owner thread");
    ThreadReporter reporter;

    RunOnFreshThread([&] {
        const HWND hwnd = CreateHandlerWindow(&reporter.handler);
        // A send from the owner thread calls the procedure directly, so InSendMessage is FALSE.
        EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), GetCurrentThreadId());
        EXPECT_FALSE(reporter.inSendMessage);
        DestroyWindow(hwnd);
    });

    HWND hwnd = nullptr;
    LoopThread owner([&] { hwnd = CreateHandlerWindow(&reporter.handler); });
    // The owner's loop serves the main thread's send, and the procedure reports the owner's id.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), owner.Id());
    EXPECT_NE(owner.Id(), GetCurrentThreadId());
    EXPECT_TRUE(reporter.inSendMessage);
}

TEST(MessageSendTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "mutual sends");
    constexpr int kRounds = 200;
    const MessageHandler doubler = [](HWND, UINT message, WPARAM wParam,
                                      LPARAM) -> std::optional<LRESULT> {
        return message == WM_USER ? std::optional<LRESULT>(wParam * 2) : std::nullopt;
    };
    std::array<HWND, 2> windows{};
    std::array<DWORD, 2> threadIds{};
    std::array<int, 2> correct{};
    std::latch ready(2);
    std::latch finished(2);
    // Each peer waits for both windows to exist before sending. Each send can only be served while
    // the receiving peer is itself blocked in its own send, so a blocked sender must serve
    // incoming sends or both would hang.
    auto peer = [&](int self) {
        windows[self] = CreateHandlerWindow(&doubler);
        threadIds[self] = GetCurrentThreadId();
        ready.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
            // The comparison yields a bool that adds 0 or 1, so a full count of kRounds means
            // every answer doubled its round number.
            correct[self] += SendMessageW(windows[1 - self], WM_USER, round, 0) == round * 2;
        }
        finished.count_down();
        // Keep serving the other peer until both are done.
        MSG msg{};
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    };
    std::thread first(peer, 0);
    std::thread second(peer, 1);
    finished.wait();
    // WM_QUIT is posted only after both peers counted down, so neither stops pumping while the
    // other still needs answers.
    PostThreadMessageW(threadIds[0], WM_QUIT, 0, 0);
    PostThreadMessageW(threadIds[1], WM_QUIT, 0, 0);
    first.join();
    second.join();
    EXPECT_EQ(correct[0], kRounds);
    EXPECT_EQ(correct[1], kRounds);
}

TEST(MessageSendTest, ASendBackToTheWaitingSenderIsServed) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "send back");
    RunOnFreshThread([] {
        const DWORD senderThread = GetCurrentThreadId();
        const MessageHandler senderHandler = [&](HWND, UINT message, WPARAM,
                                                 LPARAM) -> std::optional<LRESULT> {
            if (message != WM_USER + 1) {
                return std::nullopt;
            }
            // The send back runs on the sender's own thread while its SendMessageW to target is
            // still waiting.
            EXPECT_EQ(GetCurrentThreadId(), senderThread);
            return 41;
        };
        const HWND senderWindow = CreateHandlerWindow(&senderHandler);

        const MessageHandler targetHandler = [&](HWND, UINT message, WPARAM,
                                                 LPARAM) -> std::optional<LRESULT> {
            if (message != WM_USER) {
                return std::nullopt;
            }
            // Sends back to the waiting sender, then adds 1 to its 41, giving the 42 checked
            // below.
            return SendMessageW(senderWindow, WM_USER + 1, 0, 0) + 1;
        };
        HWND target = nullptr;
        LoopThread owner([&] { target = CreateHandlerWindow(&targetHandler); });
        EXPECT_EQ(SendMessageW(target, WM_USER, 0, 0), 42);
        owner.Stop();
        DestroyWindow(senderWindow);
    });
}

TEST(MessageSendTest, ASenderIsReleasedWhenItsTargetGoesAway) {
    // The target's thread never serves the message: it waits until the message has arrived,
    // then either ends or destroys the window and stays alive until the sender is back.
    for (const bool threadEnds : {true, false}) {
        SCOPED_TRACE(threadEnds ? "thread ends" : "window destroyed");
        nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "released sender");
        std::atomic<bool> served{false};
        const MessageHandler handler = [&](HWND, UINT message, WPARAM,
                                           LPARAM) -> std::optional<LRESULT> {
            // served becomes true once WM_USER reaches the handler; the test expects that never to
            // happen.
            served = served || message == WM_USER;
            return message == WM_USER ? std::optional<LRESULT>(7) : std::nullopt;
        };
        std::atomic<HWND> hwnd{nullptr};
        std::latch created(1);
        std::latch senderBack(1);
        std::thread target([&] {
            hwnd = CreateHandlerWindow(&handler);
            created.count_down();
            // The wait returns once the sent message arrives but does not serve it, because
            // waiting takes nothing out.
            nimbo::WaitForQueueInput(INFINITE);
            if (!threadEnds) {
                DestroyWindow(hwnd);
                // The thread stays alive until the sender is back, so the release comes from
                // destroying the window, not from the thread ending.
                senderBack.wait();
            }
        });
        created.wait();
        // The sender gets 0, not the handler's 7.
        EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
        senderBack.count_down();
        target.join();
        EXPECT_FALSE(served);
        // In both cases the window is gone, so an ending thread takes its windows with it.
        EXPECT_FALSE(IsWindow(hwnd));
    }
}

}  // namespace
