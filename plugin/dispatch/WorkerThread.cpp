#include "dispatch/WorkerThread.h"

#include <chrono>

#include "nimbo/Message.h"

CWorkerThread::~CWorkerThread() {
    Stop(INFINITE);
    // A thread left running by a timed-out Stop still uses this object.
    if (m_started) {
        WaitForEnd(INFINITE);
    }
}

bool CWorkerThread::Start() {
    if (m_thread.joinable()) {
        return true;
    }
    if (m_started && !WaitForEnd(0)) {
        return false;
    }
    m_quit.store(false);
    {
        std::lock_guard<std::mutex> lock(m_endMutex);
        m_ended = false;
    }
    m_thread = std::thread(&CWorkerThread::ThreadMain, this);
    m_started = true;
    return true;
}

bool CWorkerThread::Stop(DWORD timeout) {
    if (!m_thread.joinable()) {
        return true;
    }
    m_quit.store(true);
    Wake();
    if (!WaitForEnd(timeout)) {
        m_thread.detach();
        return false;
    }
    m_thread.join();
    return true;
}

void CWorkerThread::Enqueue(std::unique_ptr<CTask> task) {
    if (task == nullptr) {
        return;
    }
    task->BindTo(this);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(task));
    }
    Wake();
}

void CWorkerThread::RunNow(std::unique_ptr<CTask> task) {
    if (task == nullptr) {
        return;
    }
    task->BindTo(this);
    task->Run(this);
}

void CWorkerThread::Submit(std::unique_ptr<CTask> task, bool now) {
    if (now) {
        RunNow(std::move(task));
    } else {
        Enqueue(std::move(task));
    }
}

void CWorkerThread::CancelAll() {
    if (m_ownerWindow != nullptr) {
        PostMessageW(m_ownerWindow, WM_TASK_NOTIFY, kNotifyCancelAll, 0);
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (const std::unique_ptr<CTask>& task : m_queue) {
        task->Cancel();
    }
}

size_t CWorkerThread::GetQueuedCount() const {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

void CWorkerThread::ThreadMain() {
    for (;;) {
        m_wakes.acquire();
        m_pendingWakes.fetch_sub(1);
        if (m_quit.load()) {
            break;
        }
        if (std::unique_ptr<CTask> task = TakeOldest()) {
            task->Run(this);
        }
    }
    SignalEnded();
}

std::unique_ptr<CTask> CWorkerThread::TakeOldest() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty()) {
        return nullptr;
    }
    std::unique_ptr<CTask> task = std::move(m_queue.front());
    m_queue.pop_front();
    // Tasks queued while the semaphore was full got no wake of their own.
    if (static_cast<std::ptrdiff_t>(m_queue.size()) > m_pendingWakes.load()) {
        Wake();
    }
    return task;
}

// Adds one count unless the semaphore already holds its maximum, which a release past it would
// corrupt; the loop tops the count up as it drains the queue.
void CWorkerThread::Wake() {
    if (m_pendingWakes.fetch_add(1) < kMaxPendingWakes) {
        m_wakes.release();
    } else {
        m_pendingWakes.fetch_sub(1);
    }
}

// The last touch of this object by the thread: Stop and the destructor may free it right after.
void CWorkerThread::SignalEnded() {
    std::lock_guard<std::mutex> lock(m_endMutex);
    m_ended = true;
    m_endCondition.notify_all();
}

bool CWorkerThread::WaitForEnd(DWORD timeout) {
    std::unique_lock<std::mutex> lock(m_endMutex);
    const auto ended = [this] { return m_ended; };
    if (timeout == INFINITE) {
        m_endCondition.wait(lock, ended);
        return true;
    }
    return m_endCondition.wait_for(lock, std::chrono::milliseconds(timeout), ended);
}
