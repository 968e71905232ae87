// The threads that serve one listener's connections. The HTTP library gives each connection a
// thread for as long as it stays open, kept-alive ones included, so a fixed pool lets a few idle
// or slow clients starve the rest. This pool starts a thread whenever a connection arrives and no
// thread is free, up to a ceiling sized for the machine; past the ceiling connections wait their
// turn. Threads stay for later connections until Shutdown. Any thread may enqueue; Shutdown runs
// the queued work, then joins every thread. Each connection is watched by the request deadlines
// from the moment it is queued until its work ends; once fewer than a reserve of threads (an
// eighth of the ceiling) are left for new connections, the pool tells the deadlines that its
// listener is crowded, and they hurry the connections that hold a thread without a request.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "RequestDeadlines.h"

namespace orb {

class ConnectionPool : public httplib::TaskQueue {
public:
    // localPort: the port of the listener whose connections the pool serves.
    ConnectionPool(size_t mostThreads, RequestDeadlines& deadlines, int localPort);
    ~ConnectionPool() override;
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    void enqueue(std::function<void()> work) override;
    void shutdown() override;

private:
    // Tells the deadlines whether the listener is crowded; under m_mutex.
    void UpdateCrowding();
    void Serve();

    const size_t m_mostThreads;
    RequestDeadlines& m_deadlines;
    const int m_localPort;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    size_t m_busy = 0;
    bool m_stopping = false;
};

}  // namespace orb
