/*
 * Runs a child program through posix_spawn, with no shell, and sends its standard output and error
 * to stdout.txt and stderr.txt in the given folder; a file can be given as its standard input. The
 * test can then wait for the child, signal it, poll its output for some text, and read either
 * file. m_pid is -1 when the spawn failed. m_status stays negative until Wait or WaitForOutput
 * reaps the child. The destructor kills and reaps a child that was started but not yet reaped.
 */
#include "HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace nimbo::test {

// Reads the whole file as bytes. A file that cannot be opened yields no characters, so the result
// is an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

HostProcess::HostProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& outputFolder,
                         const std::filesystem::path& input)
    : m_outputFile(outputFolder / "stdout.txt"), m_errorFile(outputFolder / "stderr.txt") {
    // words owns the strings and argv only points into them, so words must stay alive until
    // posix_spawn returns.
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // posix_spawn needs argv to end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty input path, the child inherits the test's standard input.
    if (!input.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    // O_TRUNC makes sure that output left in the folder by an earlier child never shows in Output
    // or Errors.
    posix_spawn_file_actions_addopen(&actions, 1, m_outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, m_errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // On failure m_pid is set back to -1, so Started reports false and Wait, Signal and the
    // destructor do nothing.
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

HostProcess::~HostProcess() {
    // A child already reaped is not killed, since its pid may belong to another process by now.
    if (m_pid > 0 && m_status < 0) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

int HostProcess::Wait() {
    if (m_pid <= 0) {
        return -1;
    }
    // A wait interrupted by a signal (EINTR) is retried. Any other error returns -1 and leaves
    // m_status unset.
    while (m_status < 0) {
        int status = 0;
        if (waitpid(m_pid, &status, 0) == m_pid) {
            // For example, exit(3) gives 3, and death by SIGKILL (9) gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return m_status;
}

void HostProcess::Signal(int signal) const {
    if (m_pid > 0 && m_status < 0) {
        kill(m_pid, signal);
    }
}

bool HostProcess::WaitForOutput(const std::string& text) {
    for (;;) {
        if (Output().find(text) != std::string::npos) {
            return true;
        }
        int status = 0;
        // This check does not block. Once the child has ended, one last read of its output decides
        // the result, so text written just before it exited still counts.
        if (m_status >= 0 || waitpid(m_pid, &status, WNOHANG) == m_pid) {
            if (m_status < 0) {
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return Output().find(text) != std::string::npos;
        }
        // The output file is polled every 20 ms. There is no timeout, so the loop ends only on the
        // text or on the child's exit.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string HostProcess::Output() const {
    return ReadFile(m_outputFile);
}

std::string HostProcess::Errors() const {
    return ReadFile(m_errorFile);
}

}  // namespace nimbo::test
