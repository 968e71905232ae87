/*
 * Runs each job on a thread of its own without waiting: Run queues the job and then either wakes
 * an idle thread or starts a new detached one, and Work takes jobs in queue order until a minute
 * passes with the queue empty.
 */
#include "WorkerThreads.h"

#include <chrono>
#include <thread>

namespace nimbo::detail {

namespace {

constexpr auto kIdleLifetime = std::chrono::seconds(60);

}  // namespace

WorkerThreads& WorkerThreads::Instance() {
    static auto* workers = new WorkerThreads;
    return *workers;
}

void WorkerThreads::Run(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // Every queued job needs an idle thread of its own, or it would wait behind another.
    if (m_jobs.size() > m_idle) {
        std::thread(&WorkerThreads::Work, this).detach();
    } else {
        m_jobAdded.notify_one();
    }
}

void WorkerThreads::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            ++m_idle;
            const bool woken =
                m_jobAdded.wait_for(lock, kIdleLifetime, [&] { return !m_jobs.empty(); });
            --m_idle;
            // wait_for returns the predicate, so this is false only when the minute ran out with
            // the queue still empty, and the thread then ends.
            if (!woken) {
                return;
            }
        }
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace nimbo::detail
