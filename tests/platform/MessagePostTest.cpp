/*
 * Tests posting to and retrieving from a thread's message queue. Posts fail to a destroyed window,
 * to an ended thread, or to a thread that never made a queue. Window and range filters choose what
 * PeekMessageW returns, and GetMessageW stops at WM_QUIT with its exit code. The queue's wake file
 * descriptor and WaitForQueueInput report pending input. Most tests run inside RunOnFreshThread,
 * so the queue they inspect holds only what they posted.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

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

// As a filter, this handle selects only messages posted to the thread itself, with no window. The
// case expecting WM_USER + 1 shows it skips the window messages.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Removes messages until PeekMessageW finds none and returns their codes in queue order. With the
// default null filter it takes every message of the thread.
std::vector<UINT> TakeAll(HWND filter = nullptr) {
    std::vector<UINT> taken;
    MSG msg{};
    while (PeekMessageW(&msg, filter, 0, 0, PM_REMOVE)) {
        taken.push_back(msg.message);
    }
    return taken;
}

TEST(MessagePostTest, PostsToAGoneWindowFail) {
    RunOnFreshThread([] {
        const HWND kept = CreateHandlerWindow(nullptr);
        const HWND gone = CreateHandlerWindow(nullptr);
        ASSERT_TRUE(PostMessageW(gone, WM_USER, 0, 0));
        ASSERT_TRUE(PostMessageW(kept, WM_USER + 1, 0, 0));
        // A null window posts to the thread itself; this message must survive the window's
        // destruction.
        ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 2, 0, 0));
        ASSERT_TRUE(PostMessageW(gone, WM_USER + 3, 0, 0));
        DestroyWindow(gone);

        // Once the window is destroyed, posting to it fails with ERROR_INVALID_WINDOW_HANDLE.
        EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        // What was pending for the destroyed window is dropped; the rest stays in order.
        EXPECT_EQ(TakeAll(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
        DestroyWindow(kept);
    });
}

TEST(MessagePostTest, PostsToAnEndedOrQueuelessThreadFail) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "post to ended thread");
    HWND hwnd = nullptr;
    // The window is created in setup, so it belongs to the loop thread and goes away when that
    // thread ends.
    LoopThread ended([&] { hwnd = CreateHandlerWindow(nullptr); });
    const DWORD endedId = ended.Id();
    ended.Stop();
    EXPECT_FALSE(PostThreadMessageW(endedId, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    // The window died with its thread, so this post fails as well.
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));

    // A thread that never used messages has no queue to post to.
    DWORD queueless = 0;
    // known ensures the id is stored before it is read. checked keeps the plain thread alive until
    // the post is tried, so the failure comes from having no queue, not from the thread having
    // ended.
    std::latch known(1);
    std::latch checked(1);
    std::thread plain([&] {
        queueless = GetCurrentThreadId();
        known.count_down();
        checked.wait();
    });
    known.wait();
    EXPECT_FALSE(PostThreadMessageW(queueless, WM_USER, 0, 0));
    checked.count_down();
    plain.join();
}

TEST(MessagePostTest, FiltersChooseWhatIsRetrieved) {
    RunOnFreshThread([] {
        const HWND first = CreateHandlerWindow(nullptr);
        const HWND second = CreateHandlerWindow(nullptr);
        // The quit request is posted first but, as the GetMessageW loop below shows, it is
        // retrieved last.
        PostQuitMessage(5);
        PostMessageW(first, WM_USER, 0, 0);
        PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 0, 0);
        PostMessageW(second, WM_APP, 0, 0);

        struct Case {
            HWND hwnd;
            UINT first;
            UINT last;
            UINT expected;
        };
        // PM_NOREMOVE leaves the queue untouched, so every case sees all four entries. Without a
        // range, the oldest matching message wins.
        const Case cases[] = {
            {nullptr, 0, 0, WM_USER},
            {kThreadMessagesOnly, 0, 0, WM_USER + 1},
            {second, 0, 0, WM_APP},
            {nullptr, WM_APP, WM_APP + 10, WM_APP},
            {nullptr, WM_USER + 1, WM_USER + 1, WM_USER + 1},
            // Nothing posted matches; the quit request passes every filter.
            {nullptr, WM_TIMER, WM_TIMER, WM_QUIT},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
            MSG msg{};
            ASSERT_TRUE(PeekMessageW(&msg, c.hwnd, c.first, c.last, PM_NOREMOVE));
            EXPECT_EQ(msg.message, c.expected);
        }

        // Posted messages in order, then the quit request with its code, once.
        MSG msg{};
        std::vector<UINT> taken;
        // GetMessageW returns zero on WM_QUIT. The loop ends with msg holding the quit request,
        // and wParam holds the code 5 given to PostQuitMessage.
        while (GetMessageW(&msg, nullptr, 0, 0)) {
            taken.push_back(msg.message);
        }
        EXPECT_EQ(taken, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_APP}));
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(msg.wParam, 5u);
        // The quit request is delivered once; nothing is left afterwards.
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

        DestroyWindow(second);
        // Filtering on a destroyed window makes GetMessageW fail with -1 rather than block.
        EXPECT_EQ(GetMessageW(&msg, second, 0, 0), -1);
        DestroyWindow(first);
    });
}

TEST(MessagePostTest, TheWakeFdSignalsInputFromOtherThreads) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "wake fd");
    RunOnFreshThread([] {
        const MessageHandler handler = [](HWND, UINT message, WPARAM,
                                          LPARAM) -> std::optional<LRESULT> {
            return message == WM_USER ? std::optional<LRESULT>(3) : std::nullopt;
        };
        const HWND hwnd = CreateHandlerWindow(&handler);
        const DWORD self = GetCurrentThreadId();
        // The descriptor is the same on each call, and it is not readable while the queue is
        // empty.
        const int fd = nimbo::GetQueueWakeFd();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(nimbo::GetQueueWakeFd(), fd);
        EXPECT_FALSE(IsReadable(fd, 0));

        std::thread poster([self] { PostThreadMessageW(self, WM_APP, 0, 0); });
        // A post from another thread makes the descriptor readable; 10000 ms only bounds the wait.
        EXPECT_TRUE(IsReadable(fd, 10000));
        poster.join();
        EXPECT_EQ(TakeAll(), std::vector<UINT>{WM_APP});
        // Draining the queue clears the readable state again.
        EXPECT_FALSE(IsReadable(fd, 0));

        // A sent message wakes it too; peeking serves it and releases the sender.
        LRESULT answer = 0;
        // The sender stays blocked until this thread serves it. TakeAll's PeekMessageW runs the
        // handler, which returns 3, and the sent message never appears among the retrieved ones.
        std::thread sender([&] { answer = SendMessageW(hwnd, WM_USER, 0, 0); });
        EXPECT_TRUE(IsReadable(fd, 10000));
        EXPECT_TRUE(TakeAll().empty());
        sender.join();
        EXPECT_EQ(answer, 3);
        EXPECT_FALSE(IsReadable(fd, 0));
        DestroyWindow(hwnd);
    });
}

TEST(MessagePostTest, WaitForQueueInputReportsPendingInput) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "wait for input");
    RunOnFreshThread([] {
        // With nothing queued, the wait gives up after 20 ms and reports false.
        EXPECT_FALSE(nimbo::WaitForQueueInput(20));
        const DWORD self = GetCurrentThreadId();
        std::thread poster([self] { PostThreadMessageW(self, WM_USER, 0, 0); });
        EXPECT_TRUE(nimbo::WaitForQueueInput(INFINITE));
        poster.join();
        // Waiting takes nothing out.
        EXPECT_TRUE(nimbo::WaitForQueueInput(0));
        EXPECT_EQ(TakeAll(kThreadMessagesOnly), std::vector<UINT>{WM_USER});
    });
}

}  // namespace
