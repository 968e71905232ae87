/*
 * Implements the queue's operations under one mutex. Producers such as Post, Send, PostQuit and
 * the timer calls change the state and then wake the owner, both through the condition variable
 * and through the wake signal's descriptor when one exists. The owner pulls input with Next in a
 * fixed priority, or blocks in NextSentUntilDone while its own sent message is outstanding.
 * Senders whose message can no longer be served are completed with 0 by Fail, after this queue's
 * lock is released. Changes to sent, posted, quit, closed or timer state are followed by
 * UpdateWakeSignal, so the descriptor's readability tracks the queue.
 */
#include "MessageQueue.h"

#include <poll.h>

#include <algorithm>

#include "nimbo/System.h"

namespace nimbo::detail {

bool MessageQueue::Post(const MSG& msg) {
    std::lock_guard lock(m_mutex);
    // A null hwnd is a thread message and skips the window check.
    if (m_closed || (msg.hwnd != nullptr && !m_windows.contains(msg.hwnd))) {
        return false;
    }
    m_posted.push_back(msg);
    Signal();
    return true;
}

bool MessageQueue::Send(std::shared_ptr<SentMessage> sent) {
    std::lock_guard lock(m_mutex);
    // Send has no null-hwnd exemption: the target must be an attached window.
    if (m_closed || !m_windows.contains(sent->msg.hwnd)) {
        return false;
    }
    m_sent.push_back(std::move(sent));
    Signal();
    return true;
}

void MessageQueue::Complete(SentMessage& sent, LRESULT result) {
    std::lock_guard lock(m_mutex);
    sent.result = result;
    sent.done = true;
    // This wakes the sender blocked in NextSentUntilDone, whose predicate reads done under this
    // same lock.
    m_changed.notify_one();
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(m_mutex);
    const bool killed = m_timers.Kill(hwnd, id);
    UpdateWakeSignal();
    return killed;
}

void MessageQueue::AttachWindow(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    m_windows.insert(hwnd);
}

void MessageQueue::DetachWindow(HWND hwnd) {
    std::deque<std::shared_ptr<SentMessage>> orphans;
    {
        std::lock_guard lock(m_mutex);
        m_windows.erase(hwnd);
        std::erase_if(m_posted, [&](const MSG& msg) { return msg.hwnd == hwnd; });
        m_timers.KillWindow(hwnd);
        // stable_partition keeps the other windows' sent messages at the front in their original
        // order. This window's messages go to the tail, which is moved into orphans and then
        // erased.
        const auto orphaned = std::stable_partition(
            m_sent.begin(), m_sent.end(), [&](const auto& sent) { return sent->msg.hwnd != hwnd; });
        orphans.assign(std::make_move_iterator(orphaned), std::make_move_iterator(m_sent.end()));
        m_sent.erase(orphaned, m_sent.end());
        UpdateWakeSignal();
    }
    // Outside our lock: completing takes the senders' locks.
    Fail(orphans);
}

bool MessageQueue::IsClosed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void MessageQueue::Close() {
    std::deque<std::shared_ptr<SentMessage>> orphans;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_posted.clear();
        m_timers.Clear();
        // The swap empties m_sent and hands every waiting sender to Fail.
        orphans.swap(m_sent);
        UpdateWakeSignal();
    }
    Fail(orphans);
}

void MessageQueue::PostQuit(int exitCode) {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_exitCode = exitCode;
    Signal();
}

UINT_PTR MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::lock_guard lock(m_mutex);
    const UINT_PTR inUse = m_timers.Set(hwnd, id, elapse, proc, Clock::now());
    UpdateWakeSignal();
    return inUse;
}

bool MessageQueue::HasTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc) const {
    std::lock_guard lock(m_mutex);
    return m_timers.Has(hwnd, id, proc);
}

QueueInput MessageQueue::Next(const MessageFilter& filter, bool take, bool wait) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        QueueInput input;
        // Priority is sent, then posted, then quit or closed, then timers, so a due timer only
        // surfaces when nothing else is queued.
        if (!m_sent.empty()) {
            input.sent = std::move(m_sent.front());
            m_sent.pop_front();
        } else if (auto posted = TakePosted(filter, take)) {
            input.msg = posted;
        } else if (m_quit || m_closed) {
            input.msg = QuitMessage();
            // QuitMessage is built before this line, so it still sees m_quit. Taking clears it, so
            // one PostQuit yields one WM_QUIT. A closed queue keeps yielding WM_QUIT because
            // m_closed stays set.
            m_quit = m_quit && !take;
        } else {
            input.msg = m_timers.TakeDue(filter, take, Clock::now());
        }
        // Without wait, an empty input is returned.
        if (input.sent || input.msg || !wait) {
            UpdateWakeSignal();
            return input;
        }
        if (m_external) {
            WaitWithExternal(lock, std::nullopt);
        } else if (const auto due = m_timers.NextDue(&filter)) {
            m_changed.wait_until(lock, *due);
        } else {
            m_changed.wait(lock);
        }
    }
}

std::shared_ptr<SentMessage> MessageQueue::NextSentUntilDone(const SentMessage& awaited) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return awaited.done || !m_sent.empty(); });
    if (awaited.done) {
        return nullptr;
    }
    auto sent = std::move(m_sent.front());
    m_sent.pop_front();
    UpdateWakeSignal();
    return sent;
}

bool MessageQueue::WaitForInput(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto now = Clock::now();
        if (HasInput(now)) {
            return true;
        }
        if (deadline && now >= *deadline) {
            return false;
        }
        auto until = deadline;
        // The wait ends at the earlier of the caller's deadline and any timer's due time, because
        // HasInput counts a due timer as input.
        if (const auto due = m_timers.NextDue(nullptr); due && (!until || *due < *until)) {
            until = due;
        }
        if (m_external) {
            WaitWithExternal(lock, until);
        } else if (until) {
            m_changed.wait_until(lock, *until);
        } else {
            m_changed.wait(lock);
        }
    }
}

void MessageQueue::SetExternalInput(std::shared_ptr<ExternalInput> input) {
    std::lock_guard lock(m_mutex);
    m_external = std::move(input);
}

void MessageQueue::WaitWithExternal(std::unique_lock<std::mutex>& lock,
                                    std::optional<Clock::time_point> until) {
    if (!m_wakeSignal) {
        m_wakeSignal = MessageWakeSignal::Create();
    }
    UpdateWakeSignal();
    // If Create failed, wakeFd is -1, and poll ignores negative descriptors.
    const int wakeFd = m_wakeSignal ? m_wakeSignal->Fd() : -1;
    // The local copy keeps the external input alive while unlocked, even if SetExternalInput
    // replaces it meanwhile.
    const std::shared_ptr<ExternalInput> external = m_external;
    lock.unlock();
    // The pump first empties what the connection has already read into memory: that never
    // shows on the descriptor.
    if (!external->pump()) {
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {external->fd, POLLIN, 0}};
        int timeout = -1;
        if (until) {
            // Rounding up keeps poll from returning before until. For example, 2.3 ms left gives
            // 3; a time already past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        ::poll(fds, 2, timeout);
        // Pumps after any wake or timeout; the caller then rechecks the queue under the lock.
        external->pump();
    }
    lock.lock();
}

int MessageQueue::WakeFd() {
    std::lock_guard lock(m_mutex);
    if (!m_wakeSignal) {
        m_wakeSignal = MessageWakeSignal::Create();
        if (!m_wakeSignal) {
            return -1;
        }
        // Brings a new descriptor up to date with input already queued.
        UpdateWakeSignal();
    }
    return m_wakeSignal->Fd();
}

std::optional<MSG> MessageQueue::TakePosted(const MessageFilter& filter, bool take) {
    // The first match in post order is chosen; posts that do not match keep their places.
    const auto found = std::find_if(m_posted.begin(), m_posted.end(), [&](const MSG& msg) {
        return filter.Matches(msg.hwnd, msg.message);
    });
    if (found == m_posted.end()) {
        return std::nullopt;
    }
    const MSG msg = *found;
    if (take) {
        m_posted.erase(found);
    }
    return msg;
}

MSG MessageQueue::QuitMessage() const {
    MSG msg{};
    msg.message = WM_QUIT;
    // A queue closed without PostQuit reports exit code 0.
    msg.wParam = static_cast<WPARAM>(m_quit ? m_exitCode : 0);
    msg.time = GetTickCount();
    return msg;
}

bool MessageQueue::HasInput(Clock::time_point now) const {
    const auto due = m_timers.NextDue(nullptr);
    // Ignores any filter; a timer counts only once its due time has passed.
    return !m_sent.empty() || !m_posted.empty() || m_quit || m_closed || (due && *due <= now);
}

void MessageQueue::Signal() {
    m_changed.notify_one();
    UpdateWakeSignal();
}

void MessageQueue::UpdateWakeSignal() {
    if (m_wakeSignal) {
        // Timers are left out here because the timerfd covers them.
        m_wakeSignal->SetInputPending(!m_sent.empty() || !m_posted.empty() || m_quit || m_closed);
        m_wakeSignal->SetTimerDue(m_timers.NextDue(nullptr));
    }
}

void MessageQueue::Fail(std::deque<std::shared_ptr<SentMessage>>& sent) {
    for (const auto& message : sent) {
        // Complete takes the sender's lock and reports result 0.
        message->sender->Complete(*message, 0);
    }
}

}  // namespace nimbo::detail
