/*
 * Spawns the executable at NIMBO_NOTIFY_PATH as a child of the test and manages its lifetime. The
 * constructor records the pid. WaitForWindow and Journal poll what the child leaves behind: a
 * titled window and the lines of the journal file. Stop, which the destructor also runs,
 * terminates and reaps the child and sets the pid to -1, so the destructor's later call returns at
 * once.
 */
#include "NotifierProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "nimbo/Message.h"

extern char** environ;

namespace nimbo::test {

NotifierProcess::NotifierProcess(const std::string& journal,
                                 const std::vector<std::string>& arguments,
                                 const std::string& input)
    : m_journal(journal) {
    // argv points into these strings, so `all` must outlive the posix_spawn call.
    std::vector<std::string> all = {NIMBO_NOTIFY_PATH, "--journal", journal};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input, the child inherits descriptor 0 from the test; otherwise its standard input
    // is the named file, opened read-only.
    if (!input.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    // On failure, Started reports false and Stop returns -1 without sending a signal.
    if (posix_spawn(&m_pid, NIMBO_NOTIFY_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

NotifierProcess::~NotifierProcess() {
    Stop();
}

bool NotifierProcess::WaitForWindow(const std::u16string& title) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (FindWindowW(nullptr, title.c_str()) != nullptr) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<std::string> NotifierProcess::Journal() const {
    std::vector<std::string> lines;
    std::ifstream file(m_journal);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

int NotifierProcess::Stop() {
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    // The loop polls every 10 ms. A waitpid error (-1) also ends it, skips the kill and yields -1.
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    // The result is the exit code only if the child was reaped while polling and exited normally;
    // death by signal or the SIGKILL path gives -1.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nimbo::test
