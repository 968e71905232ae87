// A test's guard against hangs: if the watchdog is still alive when its time runs out, it prints
// what it guarded and ends the process, so a deadlock fails fast instead of stalling the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace nimbo::test {

class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit, std::string what = "test");
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace nimbo::test
