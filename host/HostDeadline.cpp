/*
 * Each HostDeadline starts a watcher thread that waits up to the limit for the destructor to set
 * m_finished. If the wait runs out, the watcher reports the command on standard error and ends the
 * process through Abandon with status 1. The destructor joins that thread, so it returns only once
 * the watcher has woken and quit.
 */
#include "HostDeadline.h"

#include <cstdlib>
#include <iostream>

namespace nimbo::host {

HostDeadline::HostDeadline(std::chrono::seconds limit, std::string command) {
    m_thread = std::thread([this, limit, command = std::move(command)] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate form returns true only when m_finished is set, so a spurious wakeup does
        // not end the wait early, and a destructor that ran before the wait began is still seen.
        if (m_changed.wait_for(lock, limit, [this] { return m_finished; })) {
            return;
        }
        std::cerr << "nimbo-host: " << command << " did not finish within " << limit.count()
                  << " seconds; giving up\n";
        Abandon(1);
    });
}

HostDeadline::~HostDeadline() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set under the mutex so the watcher cannot check the predicate, miss the
        // notification and then sleep for the whole limit.
        m_finished = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HostDeadline::Abandon(int status) {
    std::cout.flush();
    std::cerr.flush();
    // _Exit skips atexit handlers and static destructors and does not wait for other threads, so
    // the two flushes above are what keeps buffered output.
    std::_Exit(status);
}

}  // namespace nimbo::host
