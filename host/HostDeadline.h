// The deadline of one host command: when the command is still running at its end, the process
// says so on standard error and ends with status 1, whatever the plug-in's threads are waiting
// for (a server that trickles its answer keeps a worker busy, and stopping the plug-in waits for
// its workers). Made and destroyed on the command's thread; the deadline runs on its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace nimbo::host {

class HostDeadline {
public:
    HostDeadline(std::chrono::seconds limit, std::string command);
    ~HostDeadline();
    HostDeadline(const HostDeadline&) = delete;
    HostDeadline& operator=(const HostDeadline&) = delete;

    // Ends the process at once with status, after flushing what the command printed.
    [[noreturn]] static void Abandon(int status);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace nimbo::host
