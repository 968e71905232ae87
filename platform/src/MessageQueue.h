// The message queue of one thread: posted messages in order, messages sent from other threads,
// the quit request and the thread's timers. Any thread may post, send or kill a timer; only the
// owner thread takes input out and waits on it. One lock guards it all, and no other queue's lock
// is ever taken while it is held, so queues cannot deadlock each other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "MessageFilter.h"
#include "MessageTimers.h"
#include "MessageWakeSignal.h"
#include "nimbo/Message.h"

namespace nimbo::detail {

class MessageQueue;

// A message sent from another thread; the sender waits on its own queue until it is done.
struct SentMessage {
    MSG msg{};
    std::shared_ptr<MessageQueue> sender;
    // Guarded by the sender's queue lock.
    bool done = false;
    LRESULT result = 0;
};

// What the owner takes out of its queue: a sent message to serve, or a message to return.
struct QueueInput {
    std::shared_ptr<SentMessage> sent;
    std::optional<MSG> msg;
};

class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
public:
    using Clock = std::chrono::steady_clock;

    // Input from outside the process (a display connection) that the owner waits for together
    // with the queue: while waiting, the owner calls pump (which may post to the queue; true when
    // it found anything) and polls fd beside the queue's wake descriptor.
    struct ExternalInput {
        int fd;
        std::function<bool()> pump;
    };

    explicit MessageQueue(DWORD threadId) : m_threadId(threadId) {}

    DWORD ThreadId() const { return m_threadId; }

    // Any thread. Post and Send fail once the queue is closed or when msg.hwnd is not one of
    // its windows.
    bool Post(const MSG& msg);
    bool Send(std::shared_ptr<SentMessage> sent);
    // Called on the sender's queue by the thread that served the message.
    void Complete(SentMessage& sent, LRESULT result);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void AttachWindow(HWND hwnd);
    // Drops the window's posts and timers and fails its waiting senders.
    void DetachWindow(HWND hwnd);

    // Owner thread.
    bool IsClosed() const;
    // The thread is ending: refuse new input and fail every waiting sender. Afterwards the
    // queue reports WM_QUIT whenever it is empty.
    void Close();
    void PostQuit(int exitCode);
    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool HasTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc) const;
    // A sent message first, then a matching posted message, WM_QUIT, a due timer; take removes
    // it. With wait, blocks until there is one; without, may give neither.
    QueueInput Next(const MessageFilter& filter, bool take, bool wait);
    // Blocks until awaited is done (null) or a message sent to this thread needs serving.
    std::shared_ptr<SentMessage> NextSentUntilDone(const SentMessage& awaited);
    // Blocks until there is input of any kind or the deadline passes (never when empty).
    bool WaitForInput(std::optional<Clock::time_point> deadline);
    int WakeFd();
    // Owner thread; null removes it.
    void SetExternalInput(std::shared_ptr<ExternalInput> input);

private:
    // Waits with the lock released until the queue's wake descriptor or the external input is
    // readable, or until the time; the caller holds lock and rechecks the queue afterwards.
    void WaitWithExternal(std::unique_lock<std::mutex>& lock,
                          std::optional<Clock::time_point> until);
    std::optional<MSG> TakePosted(const MessageFilter& filter, bool take);
    MSG QuitMessage() const;
    bool HasInput(Clock::time_point now) const;
    void Signal();
    void UpdateWakeSignal();
    static void Fail(std::deque<std::shared_ptr<SentMessage>>& sent);

    const DWORD m_threadId;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_sent;
    std::unordered_set<HWND> m_windows;
    MessageTimers m_timers;
    bool m_quit = false;
    int m_exitCode = 0;
    bool m_closed = false;
    std::unique_ptr<MessageWakeSignal> m_wakeSignal;
    std::shared_ptr<ExternalInput> m_external;
};

}  // namespace nimbo::detail
