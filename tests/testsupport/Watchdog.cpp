/*
 * Starts a thread that waits for the destructor to set m_finished; if the limit passes first, it
 * reports what it guarded and ends the process with exit code 97.
 */
#include "Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace nimbo::test {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string what) {
    m_thread = std::thread([this, limit, what = std::move(what)] {
        std::unique_lock lock(m_mutex);
        if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
            std::fprintf(stderr, "watchdog: %s still running after %lld ms, aborting\n",
                         what.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            // _Exit skips destructors and atexit handlers, so a hung test cannot block the exit.
            std::_Exit(97);
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}

}  // namespace nimbo::test
