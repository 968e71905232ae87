// A nimbo-host child process for tests: started with an argument vector (no shell), its standard
// output and error going to files in a folder of the test's choosing. The destructor kills and
// reaps a child that is still running. Use from one test thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nimbo::test {

class HostProcess {
public:
    // Starts `program` with `arguments` (the program name is added as argv[0]), and `input`, when
    // given, as its standard input.
    HostProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& outputFolder, const std::filesystem::path& input = {});
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Waits for the child to end: its exit status, or 128 + the signal that ended it.
    int Wait();
    void Signal(int signal) const;
    // Waits until the standard output holds `text`; false when the child ended first.
    bool WaitForOutput(const std::string& text);

    std::string Output() const;
    std::string Errors() const;

private:
    std::filesystem::path m_outputFile;
    std::filesystem::path m_errorFile;
    pid_t m_pid = -1;
    int m_status = -1;
};

// The text of a file, empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

}  // namespace nimbo::test
