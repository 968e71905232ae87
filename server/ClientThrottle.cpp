/*
 * Keeps, for each client, the times of its admitted requests inside the window. Each call trims
 * that client's expired times, and idle clients are swept out once the table grows past its
 * threshold.
 */
#include "ClientThrottle.h"

namespace orb {

ClientThrottle::ClientThrottle(size_t limit, std::chrono::seconds window)
    : m_limit(limit), m_window(window) {}

bool ClientThrottle::Admit(const std::string& client) {
    if (m_limit == 0) {
        return true;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point oldest = now - m_window;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_requests.size() > kSweepAbove) {
        DropIdleClients(oldest);
    }
    std::deque<Clock::time_point>& times = m_requests[client];
    while (!times.empty() && times.front() <= oldest) {
        times.pop_front();
    }
    // Example: limit 3, window 60 s, requests admitted at 0, 10 and 20 s. A request at 30 s is
    // refused and not recorded; at 61 s the 0 s entry has expired, so the request is admitted.
    if (times.size() >= m_limit) {
        return false;
    }
    times.push_back(now);
    return true;
}

void ClientThrottle::DropIdleClients(Clock::time_point oldest) {
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (it->second.empty() || it->second.back() <= oldest) {
            it = m_requests.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace orb
