// A worker: one thread that runs the tasks handed to it one at a time, oldest first, and deletes
// each after it ran. Its tasks post their results to the owner window. Enqueue and CancelAll may
// be called from any thread; Start, Stop and destruction belong to the owner's thread. Tasks still
// queued when the worker is destroyed are deleted without running. Destroying a worker whose
// thread is still running (a Stop that timed out) waits for that thread to end first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include "dispatch/Task.h"
#include "nimbo/WinTypes.h"

class CWorkerThread {
public:
    // The most wakes the semaphore holds; tasks beyond it are woken as the queue drains.
    static constexpr std::ptrdiff_t kMaxPendingWakes = 65535;

    explicit CWorkerThread(HWND ownerWindow) : m_ownerWindow(ownerWindow) {}
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the thread; true when it runs (also when it already ran). False while a thread
    // abandoned by a timed-out Stop is still running.
    bool Start();
    // Ends the loop after the task it runs, waiting at most timeout milliseconds (INFINITE: no
    // limit). A thread cannot be killed: one that has not ended in time is left to finish on its
    // own and Stop reports false. The worker must outlive that thread: its owner keeps it (or
    // leaks it); destroying it blocks until the thread has ended.
    bool Stop(DWORD timeout);

    // Appends the task to the queue; callable from any thread.
    void Enqueue(std::unique_ptr<CTask> task);
    // Runs the task on the calling thread at once, then deletes it.
    void RunNow(std::unique_ptr<CTask> task);
    void Submit(std::unique_ptr<CTask> task, bool now);
    // Posts notification 507 to the owner window, then sets the cancel flag of every queued
    // task. The tasks stay queued and see their flag when they run; a running task is untouched.
    void CancelAll();

    HWND GetOwnerWindow() const { return m_ownerWindow; }
    size_t GetQueuedCount() const;

    static constexpr int kNotifyCancelAll = 507;

private:
    void ThreadMain();
    std::unique_ptr<CTask> TakeOldest();
    void Wake();
    void SignalEnded();
    bool WaitForEnd(DWORD timeout);

    const HWND m_ownerWindow;

    mutable std::mutex m_queueMutex;
    std::deque<std::unique_ptr<CTask>> m_queue;

    // One count per queued task plus one for the quit request; m_pendingWakes mirrors the count
    // so that it never passes the semaphore's maximum.
    std::counting_semaphore<kMaxPendingWakes> m_wakes{0};
    std::atomic<std::ptrdiff_t> m_pendingWakes{0};
    // The quit event: set by Stop, seen by the loop at its next wake.
    std::atomic<bool> m_quit{false};

    std::thread m_thread;
    bool m_started = false;
    std::mutex m_endMutex;
    std::condition_variable m_endCondition;
    bool m_ended = false;
};
