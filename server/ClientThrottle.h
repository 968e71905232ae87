// Counts the requests of one kind per client address in a sliding window and refuses those over
// the limit, so that one client cannot flood the slow password checks or the store. A limit of
// 0 admits everything. Thread-safe: every call takes the throttle's own lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace orb {

class ClientThrottle {
public:
    using Clock = std::chrono::steady_clock;

    ClientThrottle(size_t limit, std::chrono::seconds window);

    // Counts a request of client; false (and not counted) when the client has had limit
    // requests within the window.
    bool Admit(const std::string& client);

private:
    // Forgets the clients whose requests have all left the window; the caller holds the lock.
    void DropIdleClients(Clock::time_point oldest);

    // Clients kept before idle ones are swept out, so the table stays small under many addresses.
    static constexpr size_t kSweepAbove = 1024;

    const size_t m_limit;
    const std::chrono::seconds m_window;
    std::mutex m_mutex;
    std::map<std::string, std::deque<Clock::time_point>> m_requests;
};

}  // namespace orb
