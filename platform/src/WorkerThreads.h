// Threads that run short blocking jobs for callers who must stay free meanwhile. A job always
// starts at once: on an idle thread, or on a new one when every thread is busy (so jobs that wait
// for each other cannot deadlock). Threads idle for a minute end. Lives for the whole process;
// any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace nimbo::detail {

class WorkerThreads {
public:
    static WorkerThreads& Instance();

    void Run(std::function<void()> job);

private:
    WorkerThreads() = default;
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_jobAdded;
    std::deque<std::function<void()>> m_jobs;
    // Threads waiting for a job; each takes exactly one job when woken.
    size_t m_idle = 0;
};

}  // namespace nimbo::detail
