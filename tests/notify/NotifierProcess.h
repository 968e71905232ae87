// Runs the NimboNotify stand-in as a child process of the test, with its journal in a file the
// test reads; stopped with SIGTERM (and reaped) at the end. Test thread only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace nimbo::test {

class NotifierProcess {
public:
    // Starts NimboNotify with arguments plus "--journal journal"; the child inherits the
    // environment (its application-data folder among it), and reads the file input (when given)
    // as its standard input.
    NotifierProcess(const std::string& journal, const std::vector<std::string>& arguments,
                    const std::string& input = {});
    ~NotifierProcess();
    NotifierProcess(const NotifierProcess&) = delete;
    NotifierProcess& operator=(const NotifierProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Waits (up to 20 s) until the program's window with that title exists.
    bool WaitForWindow(const std::u16string& title) const;
    // The journal's lines so far.
    std::vector<std::string> Journal() const;
    // Ends the program and waits for it; its exit status, or -1.
    int Stop();

private:
    std::string m_journal;
    pid_t m_pid = -1;
};

}  // namespace nimbo::test
