/*
 * Queues each connection's work, wrapped so the deadlines watch it, and starts worker threads on
 * demand. The queue and the idle and busy counts live under m_mutex, and each change reports
 * crowding to the deadlines. Workers leave Serve only when stopping with an empty queue, so
 * shutdown drains the queued work before joining.
 */
#include "ConnectionPool.h"

#include <algorithm>
#include <utility>

namespace orb {

ConnectionPool::ConnectionPool(size_t mostThreads, RequestDeadlines& deadlines, int localPort)
    : m_mostThreads(mostThreads), m_deadlines(deadlines), m_localPort(localPort) {}

ConnectionPool::~ConnectionPool() {
    shutdown();
}

// The library queues each connection right after accepting it.
void ConnectionPool::enqueue(std::function<void()> work) {
    // The deadline entry is made on the accepting thread; the worker that runs the work attaches
    // to it and closes it afterwards.
    const int key = m_deadlines.Add(m_localPort);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back([this, key, work = std::move(work)] {
            m_deadlines.Attach(key);
            work();
            m_deadlines.Close();
        });
        // A thread is added only when queued work outnumbers idle threads and the ceiling still
        // allows one more.
        if (m_idle < m_work.size() && m_threads.size() < m_mostThreads) {
            m_threads.emplace_back([this] { Serve(); });
        }
        UpdateCrowding();
    }
    m_wake.notify_one();
}

void ConnectionPool::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Threads are moved out under the lock and joined outside it, because workers need the
        // lock to finish.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void ConnectionPool::UpdateCrowding() {
    // Example: a ceiling of 64 gives a reserve of 8, so the listener is crowded once busy plus
    // queued reaches 56. With a ceiling of 4, 4/8 is 0, which is raised to 1.
    const size_t reserve = std::max<size_t>(1, m_mostThreads / 8);
    m_deadlines.SetCrowded(m_localPort, m_busy + m_work.size() + reserve >= m_mostThreads);
}

void ConnectionPool::Serve() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        ++m_idle;
        m_wake.wait(lock, [this] { return !m_work.empty() || m_stopping; });
        --m_idle;
        // Waking with an empty queue happens only when stopping, so each thread exits only after
        // the queue has been drained.
        if (m_work.empty()) {
            return;
        }
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        ++m_busy;
        lock.unlock();
        work();
        lock.lock();
        --m_busy;
        UpdateCrowding();
    }
}

}  // namespace orb
