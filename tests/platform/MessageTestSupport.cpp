/*
 * Implements the message-test helpers. One window class forwards every message to a MessageHandler
 * stored in each window's user data. LoopThread runs setup and then a message loop. The process
 * helpers start and reap the test peer program. The handler pointer travels as CreateWindowExW's
 * creation parameter and is stored when WM_NCCREATE arrives, so later messages find it.
 */
#include "MessageTestSupport.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <future>

#include "nimbo/System.h"

namespace nimbo::test {

namespace {

LRESULT HandlerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the CREATESTRUCTW. Any message before it finds no handler and goes to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto* handler =
        reinterpret_cast<const MessageHandler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A null pointer, an empty std::function, or a handler returning nullopt all fall through to
    // DefWindowProcW.
    if (handler != nullptr && *handler) {
        if (const auto result = (*handler)(hwnd, message, wParam, lParam)) {
            return *result;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LPCWSTR HandlerClassName() {
    // The function-local static registers the class once per process, and the language makes that
    // first call thread-safe. If registration fails the class name is null, so window creation
    // fails.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = HandlerProc;
        windowClass.lpszClassName = u"NimboTestHandlerWindow";
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered ? u"NimboTestHandlerWindow" : nullptr;
}

}  // namespace

HWND CreateHandlerWindow(const MessageHandler* handler, HWND parent, LPCWSTR title) {
    // The const_cast is there only because the creation parameter is a non-const pointer; the
    // procedure reads it back as const.
    return CreateWindowExW(0, HandlerClassName(), title, 0, 0, 0, 0, 0, parent, nullptr, nullptr,
                           const_cast<MessageHandler*>(handler));
}

LoopThread::LoopThread(std::function<void()> setup) {
    std::promise<DWORD> started;
    auto id = started.get_future();
    m_thread = std::thread([started = std::move(started), setup = std::move(setup)]() mutable {
        MSG msg{};
        // Peeking creates the thread's queue before setup runs and before the id is published, so
        // posts made after the constructor returns find a queue.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        setup();
        started.set_value(GetCurrentThreadId());
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    });
    // Blocks until the thread has run setup and sent back its id.
    m_id = id.get();
}

LoopThread::~LoopThread() {
    Stop();
}

void LoopThread::Stop() {
    // The joinable check makes Stop safe to repeat, so the destructor does nothing after an
    // explicit Stop.
    if (m_thread.joinable()) {
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
}

void RunOnFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

bool IsReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    // poll returns 1 only when the descriptor has an event, and POLLIN must be among the returned
    // events.
    return ::poll(&entry, 1, timeoutMs) == 1 && (entry.revents & POLLIN) != 0;
}

pid_t SpawnPeer(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{NIMBO_TEST_PEER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // The words vector owns the strings behind argv and must outlive the spawn call.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t peer = -1;
    // posix_spawn returns an error number rather than setting errno, so any nonzero result becomes
    // -1.
    if (::posix_spawn(&peer, NIMBO_TEST_PEER, nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return peer;
}

int WaitForPeer(pid_t peer) {
    int status = 0;
    // A negative peer is rejected before waitpid, because waitpid(-1) would reap any child. A
    // child killed by a signal also yields -1.
    if (peer < 0 || ::waitpid(peer, &status, 0) != peer || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace nimbo::test
