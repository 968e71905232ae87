// Sending, posting, retrieving and dispatching messages; timers; the queue's wake descriptor.
#include <chrono>
#include <optional>

#include "MessageDelivery.h"
#include "MessageThreads.h"
#include "MessageWindowRegistry.h"
#include "RemoteWindows.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

using nimbo::detail::MessageFilter;
using nimbo::detail::MessageQueue;
using nimbo::detail::MessageThreads;
using nimbo::detail::MessageWindow;
using nimbo::detail::MessageWindowRegistry;
using nimbo::detail::RemoteWindows;
using nimbo::detail::SentMessage;

namespace {

// True while this thread runs a procedure for a message sent from another thread; InSendMessage
// reports it.
thread_local bool t_inSendMessage = false;

// Marks whether the procedure being run serves a message from another thread.
class InSendScope {
public:
    // The outer value is saved and restored on exit, so nested serves and dispatches unwind
    // correctly.
    explicit InSendScope(bool fromOtherThread) : m_previous(t_inSendMessage) {
        t_inSendMessage = fromOtherThread;
    }
    ~InSendScope() { t_inSendMessage = m_previous; }
    InSendScope(const InSendScope&) = delete;
    InSendScope& operator=(const InSendScope&) = delete;

private:
    bool m_previous;
};

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The time is stamped when the message is made, i.e. when it is posted or sent.
    msg.time = GetTickCount();
    return msg;
}

// Runs a message another thread sent and releases its sender, whatever became of the window.
void Serve(SentMessage& sent) {
    LRESULT result = 0;
    // If the window was destroyed while the message waited, no procedure runs and the result is 0.
    // The sender is completed either way.
    if (const auto window = MessageWindowRegistry::Instance().Find(sent.msg.hwnd)) {
        InSendScope scope(true);
        result = window->Call(sent.msg.message, sent.msg.wParam, sent.msg.lParam);
    }
    sent.sender->Complete(sent, result);
}

LRESULT SendToOtherThread(const MessageWindow& window, const MSG& msg) {
    const auto self = MessageThreads::Instance().Current(true);
    if (!self) {
        return 0;
    }
    // Shared ownership keeps the message alive for both the receiving queue and this waiting
    // thread.
    auto sent = std::make_shared<SentMessage>();
    sent->msg = msg;
    sent->sender = self;
    // A failed Send is reported as an invalid window handle.
    if (!window.Queue().Send(sent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // While waiting, this thread serves messages other threads send to it, so two threads sending
    // to each other still both make progress.
    nimbo::detail::ServeSentUntilDone(*self, *sent);
    return sent->result;
}

bool IsFilterUsable(HWND hwnd) {
    const MessageFilter filter{hwnd};
    // Null, the thread-only value (HWND)-1, and any live window, local or remote, are accepted.
    if (hwnd == nullptr || filter.IsThreadOnly() || IsWindow(hwnd)) {
        return true;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Serves every sent message on the way, then gives the next matching message, if any.
std::optional<MSG> Retrieve(MessageQueue& queue, const MessageFilter& filter, bool take,
                            bool wait) {
    // Sent messages are served inside the loop and never returned, so the caller gets only queued
    // input or nothing.
    for (;;) {
        auto input = queue.Next(filter, take, wait);
        if (!input.sent) {
            return input.msg;
        }
        Serve(*input.sent);
    }
}

void RunTimerProc(const MSG& msg) {
    const auto queue = MessageThreads::Instance().Current(false);
    const auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
    // Only a procedure of a timer still set here: a posted WM_TIMER must not name any address.
    if (queue && queue->HasTimer(msg.hwnd, msg.wParam, proc)) {
        proc(msg.hwnd, WM_TIMER, msg.wParam, GetTickCount());
    }
}

}  // namespace

namespace nimbo::detail {

DWORD ProcessOfWindow(HWND hwnd) {
    // Process ids never exceed the kernel's limit of 2^22.
    constexpr uint64_t kMaxProcessId = 1u << 22;
    // A handle carries its process id in the upper 32 bits. For example, 0x000004D200000007 gives
    // 1234. A value above 2^22 there, such as from (HWND)-1, gives 0.
    const uint64_t pid = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hwnd)) >> 32;
    return pid <= kMaxProcessId ? static_cast<DWORD>(pid) : 0;
}

bool IsWindowOfOtherProcess(HWND hwnd) {
    const DWORD pid = ProcessOfWindow(hwnd);
    // A handle with no process part, i.e. pid 0, counts as local, like one carrying this process's
    // id.
    return pid != 0 && pid != GetCurrentProcessId();
}

LRESULT SendToLocalWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    if (!window) {
        return 0;
    }
    // On the owning thread the procedure runs directly, with no queue involved and InSendMessage
    // unchanged.
    if (window->ThreadId() == GetCurrentThreadId()) {
        return window->Call(message, wParam, lParam);
    }
    return SendToOtherThread(*window, MakeMessage(hwnd, message, wParam, lParam));
}

BOOL PostToLocalWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    // A queue that refuses the post is reported as an invalid window handle.
    if (!window->Queue().Post(MakeMessage(hwnd, message, wParam, lParam))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void ServeSentUntilDone(MessageQueue& self, const SentMessage& awaited) {
    // NextSentUntilDone yields nothing once the awaited message is done, which ends the loop.
    while (const auto incoming = self.NextSentUntilDone(awaited)) {
        Serve(*incoming);
    }
}

}  // namespace nimbo::detail

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handles naming another process go to it. Everything else, including unknown handles, is
    // looked up locally.
    if (nimbo::detail::IsWindowOfOtherProcess(hwnd)) {
        return RemoteWindows::Instance().Send(hwnd, message, wParam, lParam);
    }
    return nimbo::detail::SendToLocalWindow(hwnd, message, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null hwnd posts a thread message to the caller's own queue.
    if (hwnd == nullptr) {
        const auto queue = MessageThreads::Instance().Current(true);
        return queue && queue->Post(MakeMessage(hwnd, message, wParam, lParam)) ? TRUE : FALSE;
    }
    if (nimbo::detail::IsWindowOfOtherProcess(hwnd)) {
        return RemoteWindows::Instance().Post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
    }
    return nimbo::detail::PostToLocalWindow(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto queue = MessageThreads::Instance().Find(threadId);
    // An unknown thread and a queue that refuses the post both give ERROR_INVALID_THREAD_ID.
    if (!queue || !queue->Post(MakeMessage(nullptr, message, wParam, lParam))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    if (const auto queue = MessageThreads::Instance().Current(true)) {
        queue->PostQuit(exitCode);
    }
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) {
    const auto queue = MessageThreads::Instance().Current(true);
    if (msg == nullptr || !queue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // -1 signals an error, kept apart from FALSE, which means WM_QUIT.
        return -1;
    }
    if (!IsFilterUsable(hwnd)) {
        return -1;
    }
    *msg = *Retrieve(*queue, MessageFilter{hwnd, first, last}, true, true);
    // FALSE tells the usual GetMessage loop that WM_QUIT arrived.
    return msg->message != WM_QUIT ? TRUE : FALSE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    const auto queue = MessageThreads::Instance().Current(true);
    if (msg == nullptr || !queue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsFilterUsable(hwnd)) {
        return FALSE;
    }
    // Without PM_REMOVE the message stays queued and is only copied out.
    const bool take = (removeFlags & PM_REMOVE) != 0;
    const auto found = Retrieve(*queue, MessageFilter{hwnd, first, last}, take, false);
    if (!found) {
        return FALSE;
    }
    *msg = *found;
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    // A WM_TIMER carrying a procedure in lParam goes to that procedure rather than the window
    // procedure. It runs only if that timer is still set on this thread.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        RunTimerProc(*msg);
        return 0;
    }
    // Thread messages have no window to dispatch to.
    if (msg->hwnd == nullptr) {
        return 0;
    }
    const auto window = MessageWindowRegistry::Instance().FindOrFail(msg->hwnd);
    if (!window) {
        return 0;
    }
    // A message for another thread's window is not run on this one.
    if (window->ThreadId() != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    // Dispatched messages come from this thread's own queue, so InSendMessage is false during
    // them, even inside a served send.
    InSendScope scope(false);
    return window->Call(msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) {
    // No keyboard translation is done; every message gives FALSE.
    return FALSE;
}

BOOL InSendMessage() {
    return t_inSendMessage ? TRUE : FALSE;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc) {
    if (hwnd != nullptr) {
        const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
        if (!window) {
            return 0;
        }
        // A window timer must be set from the window's thread, whose queue receives its WM_TIMER.
        if (window->ThreadId() != GetCurrentThreadId()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    const auto queue = MessageThreads::Instance().Current(true);
    // A closed queue is refused, as for new windows.
    if (!queue || queue->IsClosed()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return queue->SetTimer(hwnd, idEvent, elapse, timerProc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR idEvent) {
    std::shared_ptr<MessageQueue> queue;
    if (hwnd == nullptr) {
        // A thread timer is looked up on the caller's own queue. A window timer is looked up on
        // its window's queue, which may belong to another thread.
        queue = MessageThreads::Instance().Current(false);
    } else if (const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd)) {
        queue = window->Queue().shared_from_this();
    }
    return queue && queue->KillTimer(hwnd, idEvent) ? TRUE : FALSE;
}

namespace nimbo {

int GetQueueWakeFd() {
    const auto queue = detail::MessageThreads::Instance().Current(true);
    // -1 when no queue is available for this thread.
    return queue ? queue->WakeFd() : -1;
}

bool WaitForQueueInput(DWORD milliseconds) {
    const auto queue = detail::MessageThreads::Instance().Current(true);
    if (!queue) {
        return false;
    }
    std::optional<MessageQueue::Clock::time_point> deadline;
    // INFINITE leaves no deadline. Otherwise, for example, 250 waits at most 250 ms from now.
    if (milliseconds != INFINITE) {
        deadline = MessageQueue::Clock::now() + std::chrono::milliseconds(milliseconds);
    }
    return queue->WaitForInput(deadline);
}

}  // namespace nimbo
