/*
 * Checks how windows made by CreateHandlerWindow live and die: the order of creation and
 * destruction messages, refused creation, handle values, the per-window slots, destruction by the
 * owner, by a parent or by a thread ending, lookup by class and title, class registration and text
 * copying. Most tests run their body through RunOnFreshThread. The others create the window inside
 * a LoopThread and then call into it from the test thread. A MessageHandler sees each message
 * first; std::nullopt leaves the message to default processing, and a value becomes the result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "Watchdog.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {

using nimbo::test::CreateHandlerWindow;
using nimbo::test::LoopThread;
using nimbo::test::MessageHandler;
using nimbo::test::RunOnFreshThread;

// Records every message number a window receives, passing all on to DefWindowProcW.
struct MessageLog {
    std::vector<UINT> seen;
    // The lambda captures this, so a copied or moved MessageLog would still append to the
    // original's seen; keep each MessageLog where it was built.
    MessageHandler handler = [this](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        seen.push_back(message);
        return std::nullopt;
    };
};

TEST(MessageWindowTest, CreationAndDestructionMessagesComeInOrder) {
    RunOnFreshThread([] {
        std::vector<UINT> seen;
        CREATESTRUCTW created{};
        MessageHandler handler = [&](HWND, UINT message, WPARAM,
                                     LPARAM lParam) -> std::optional<LRESULT> {
            seen.push_back(message);
            if (message == WM_CREATE) {
                // Copied while WM_CREATE is handled, because the checks below run after creation
                // has returned and lParam is not kept.
                created = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
            }
            return std::nullopt;
        };
        const HWND hwnd = CreateHandlerWindow(&handler, HWND_MESSAGE, u"title");
        ASSERT_NE(hwnd, nullptr);
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(created.lpCreateParams, &handler);
        EXPECT_EQ(created.hwndParent, HWND_MESSAGE);
        EXPECT_EQ(std::u16string(created.lpszName), u"title");

        EXPECT_TRUE(DestroyWindow(hwnd));
        EXPECT_FALSE(IsWindow(hwnd));
        // Both creation messages come before both destruction messages, and WM_NCDESTROY is last.
        EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
        // A second DestroyWindow on the same handle fails as an invalid handle and sends nothing
        // again.
        EXPECT_FALSE(DestroyWindow(hwnd));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    });
}

TEST(MessageWindowTest, ARefusedCreationLeavesNoWindow) {
    // The procedure refuses one creation message, or destroys the window while handling it.
    struct Case {
        // message is the creation message the procedure acts on, destroys says whether it calls
        // DestroyWindow first, result is what it returns, and expected is every message the
        // handler must see.
        UINT message;
        bool destroys;
        LRESULT result;
        std::vector<UINT> expected;
    };
    // Traced: FALSE from WM_NCCREATE skips WM_CREATE and WM_DESTROY; -1 from WM_CREATE still gets
    // WM_DESTROY; destroying inside WM_NCCREATE ends creation there even with TRUE returned;
    // destroying inside WM_CREATE fails creation even with 0 returned.
    const Case cases[] = {
        {WM_NCCREATE, false, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, false, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {WM_NCCREATE, true, TRUE, {WM_NCCREATE, WM_DESTROY, WM_NCDESTROY}},
        {WM_CREATE, true, 0, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << (c.destroys ? " destroys" : " refuses"));
        RunOnFreshThread([&] {
            std::vector<UINT> seen;
            HWND during = nullptr;
            MessageHandler handler = [&](HWND hwnd, UINT message, WPARAM,
                                         LPARAM) -> std::optional<LRESULT> {
                seen.push_back(message);
                // Kept from the last message so the handle can still be checked after
                // CreateHandlerWindow has returned nullptr.
                during = hwnd;
                if (message != c.message) {
                    return std::nullopt;
                }
                if (c.destroys) {
                    DestroyWindow(hwnd);
                }
                return c.result;
            };
            EXPECT_EQ(CreateHandlerWindow(&handler), nullptr);
            EXPECT_EQ(seen, c.expected);
            EXPECT_FALSE(IsWindow(during));
        });
    }
}

TEST(MessageWindowTest, HandlesNameTheProcessAndAreNeverReused) {
    RunOnFreshThread([] {
        std::vector<HWND> handles;
        for (int i = 0; i < 3; ++i) {
            const HWND hwnd = CreateHandlerWindow(nullptr);
            ASSERT_NE(hwnd, nullptr);
            handles.push_back(hwnd);
            // Each window is destroyed before the next is made, so an equal pair below would mean
            // a destroyed handle was handed out again.
            DestroyWindow(hwnd);
        }
        for (size_t i = 0; i < handles.size(); ++i) {
            const auto value = reinterpret_cast<uintptr_t>(handles[i]);
            EXPECT_EQ(value >> 32, static_cast<uintptr_t>(::getpid()));
            for (size_t j = 0; j < i; ++j) {
                EXPECT_NE(handles[i], handles[j]);
            }
        }
    });
}

// Answers every message with 7, so a SendMessageW result of 7 shows this procedure replaced the
// handler's.
LRESULT AnswerSeven(HWND, UINT, WPARAM, LPARAM) {
    return 7;
}

TEST(MessageWindowTest, UserDataAndProcedureSlotsSwapValues) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "window slots");
    HWND hwnd = nullptr;
    // Declared before owner, so it is destroyed after owner; the window's user-data slot points at
    // log.handler.
    MessageLog log;
    // hwnd is read right after this constructor, so the test relies on LoopThread having run the
    // lambda before returning.
    LoopThread owner([&] { hwnd = CreateHandlerWindow(&log.handler); });

    // The slot already holds the handler, stored during creation.
    const LONG_PTR handlerSlot = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    EXPECT_EQ(handlerSlot, reinterpret_cast<LONG_PTR>(&log.handler));
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1234), handlerSlot);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 1234);
    // Puts back the pointer creation stored, so the slot holds the handler again.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, handlerSlot);

    const LONG_PTR previous =
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnswerSeven));
    EXPECT_NE(previous, 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 7);
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, previous),
              reinterpret_cast<LONG_PTR>(&AnswerSeven));

    // An unknown index reads as 0 and sets ERROR_INVALID_INDEX; only the error tells this apart
    // from a stored 0.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, -1000), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST(MessageWindowTest, AProcedureMayDestroyItsOwnWindow) {
    // WM_USER: the procedure destroys its window itself; WM_CLOSE: DefWindowProcW does.
    for (const UINT trigger : {WM_USER, WM_CLOSE}) {
        SCOPED_TRACE(trigger);
        RunOnFreshThread([trigger] {
            int destroyed = 0;
            MessageHandler handler = [&](HWND hwnd, UINT message, WPARAM,
                                         LPARAM) -> std::optional<LRESULT> {
                if (message == WM_USER) {
                    // DestroyWindow sends WM_DESTROY into this same handler, which calls
                    // DestroyWindow again before this call returns.
                    EXPECT_TRUE(DestroyWindow(hwnd));
                    return 1;
                }
                if (message == WM_DESTROY) {
                    ++destroyed;
                    // Again while being destroyed: nothing more happens.
                    EXPECT_TRUE(DestroyWindow(hwnd));
                }
                return std::nullopt;
            };
            const HWND hwnd = CreateHandlerWindow(&handler);
            // Posted, then pulled off the queue and dispatched by hand, since nothing else in this
            // lambda reads the queue.
            ASSERT_TRUE(PostMessageW(hwnd, trigger, 0, 0));
            MSG msg{};
            ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
            DispatchMessageW(&msg);
            EXPECT_FALSE(IsWindow(hwnd));
            EXPECT_EQ(destroyed, 1);
        });
    }
}

TEST(MessageWindowTest, OnlyTheOwnerThreadDestroysAWindow) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "destroy from another thread");
    HWND hwnd = nullptr;
    LoopThread owner([&] { hwnd = CreateHandlerWindow(nullptr); });
    // The test thread did not create the window, so the call fails with ERROR_ACCESS_DENIED and
    // the window survives.
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST(MessageWindowTest, ChildrenAreDestroyedWithTheirParent) {
    RunOnFreshThread([] {
        std::vector<std::pair<char, UINT>> seen;
        // Each handler shares seen by reference and tags entries with who, giving one ordered list
        // for both windows.
        auto recorder = [&](char who) {
            return MessageHandler(
                [&seen, who](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                    if (message == WM_DESTROY || message == WM_NCDESTROY) {
                        seen.emplace_back(who, message);
                    }
                    return std::nullopt;
                });
        };
        const MessageHandler parentHandler = recorder('p');
        const MessageHandler childHandler = recorder('c');
        const HWND parent = CreateHandlerWindow(&parentHandler, nullptr);
        const HWND child = CreateHandlerWindow(&childHandler, parent);
        ASSERT_NE(child, nullptr);
        DestroyWindow(parent);
        EXPECT_FALSE(IsWindow(child));
        // The parent's WM_DESTROY comes first, the child is then destroyed completely, and the
        // parent's WM_NCDESTROY is last.
        const std::vector<std::pair<char, UINT>> expected{
            {'p', WM_DESTROY}, {'c', WM_DESTROY}, {'c', WM_NCDESTROY}, {'p', WM_NCDESTROY}};
        EXPECT_EQ(seen, expected);
    });
}

TEST(MessageWindowTest, FindWindowSeesTopLevelWindowsByClassAndTitle) {
    RunOnFreshThread([] {
        const HWND hidden = CreateHandlerWindow(nullptr, HWND_MESSAGE, u"Find Me {42}");
        const HWND visible = CreateHandlerWindow(nullptr, nullptr, u"Find Me {42}");
        const HWND child = CreateHandlerWindow(nullptr, visible, u"Child {42}");
        ASSERT_NE(child, nullptr);

        // Title and class name are both matched without regard to case, and only the top-level
        // window is found.
        EXPECT_EQ(FindWindowW(nullptr, u"find me {42}"), visible);
        EXPECT_EQ(FindWindowW(u"nimbotesthandlerwindow", u"Find Me {42}"), visible);
        EXPECT_EQ(FindWindowW(u"NoSuchClass", u"Find Me {42}"), nullptr);
        EXPECT_EQ(FindWindowW(nullptr, u"Child {42}"), nullptr);

        DestroyWindow(visible);
        // With visible gone the search fails although hidden keeps the same title, so message-only
        // windows are not searched.
        EXPECT_EQ(FindWindowW(nullptr, u"Find Me {42}"), nullptr);
        DestroyWindow(hidden);
    });
}

TEST(MessageWindowTest, ClassesAreUniqueAndStayWhileTheyHaveWindows) {
    RunOnFreshThread([] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"MessageWindowTest.Unique";
        const ATOM atom = RegisterClassExW(&windowClass);
        ASSERT_NE(atom, 0);

        windowClass.lpszClassName = u"messagewindowtest.UNIQUE";
        // Registering the same name in other letter case fails, so class names compare without
        // case.
        EXPECT_EQ(RegisterClassExW(&windowClass), 0);
        EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

        // The atom in the low bits of the name pointer names the class by atom instead of by
        // string.
        const auto* byAtom = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(atom));
        const HWND hwnd = CreateWindowExW(0, byAtom, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // A class cannot be unregistered while a window of it exists; once unregistered,
        // CreateWindowExW no longer knows the name.
        EXPECT_FALSE(UnregisterClassW(u"MessageWindowTest.Unique", nullptr));
        EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);

        DestroyWindow(hwnd);
        EXPECT_TRUE(UnregisterClassW(u"MessageWindowTest.Unique", nullptr));
        EXPECT_EQ(CreateWindowExW(0, u"MessageWindowTest.Unique", nullptr, 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, nullptr, nullptr),
                  nullptr);
        EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    });
}

TEST(MessageWindowTest, WindowTextIsCutToTheBuffer) {
    struct Case {
        int maxCount;
        int copied;
        std::u16string text;
    };
    // Traced for "Hello": maxCount 0 leaves the buffer as it was; 1 fits only the terminator, so 0
    // characters and an empty string; 4 gives "Hel" plus terminator; 64 fits all 5.
    const Case cases[] = {{0, 0, u"untouched"}, {1, 0, u""}, {4, 3, u"Hel"}, {64, 5, u"Hello"}};
    RunOnFreshThread([&] {
        const HWND hwnd = CreateHandlerWindow(nullptr);
        ASSERT_TRUE(SetWindowTextW(hwnd, u"Hello"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.maxCount);
            char16_t buffer[64] = u"untouched";
            EXPECT_EQ(GetWindowTextW(hwnd, buffer, c.maxCount), c.copied);
            EXPECT_EQ(std::u16string(buffer), c.text);
        }
        DestroyWindow(hwnd);
    });
}

TEST(MessageWindowTest, AThreadThatEndsDestroysItsWindows) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "thread end");
    HWND hwnd = nullptr;
    DWORD owner = 0;
    std::vector<std::pair<UINT, DWORD>> seen;
    // Declared outside the thread so the handler and seen outlive it and record what happens as it
    // ends.
    MessageHandler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY || message == WM_NCDESTROY) {
            seen.emplace_back(message, GetCurrentThreadId());
        }
        return std::nullopt;
    };
    RunOnFreshThread([&] {
        owner = GetCurrentThreadId();
        hwnd = CreateHandlerWindow(&handler);
    });
    // Checked after RunOnFreshThread returns: the window is gone, and both destruction messages
    // ran on the owner thread, not the test thread.
    EXPECT_FALSE(IsWindow(hwnd));
    const std::vector<std::pair<UINT, DWORD>> expected{{WM_DESTROY, owner}, {WM_NCDESTROY, owner}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
