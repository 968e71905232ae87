/*
 * Starts orb-server with posix_spawn, wiring pipes onto its standard streams. RunServerCommand
 * feeds standard input from one thread, drains standard error on another and standard output on
 * the calling thread, then reaps the child. ServerProcess instead reads standard output line by
 * line until both listening ports are announced, keeps that pipe's read end open, and Stop ends
 * the child with SIGTERM. All pipes are created close-on-exec, so the child keeps only the
 * descriptors duplicated onto 0, 1 and 2.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace orb::test {

namespace {

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        // On failure both ends are -1, which the close methods skip.
        if (pipe2(fds, O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (fds[0] >= 0)
            close(fds[0]);
        fds[0] = -1;
    }
    void CloseWrite() {
        if (fds[1] >= 0)
            close(fds[1]);
        fds[1] = -1;
    }
};

// The pointers point into args, which must outlive the returned vector unchanged.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

pid_t Spawn(std::vector<std::string> args, int in, int out, int err) {
    args.insert(args.begin(), ORB_SERVER_PATH);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the target, so these copies survive exec while the pipe's own
    // ends close.
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<char*> argv = Argv(args);
    pid_t pid = -1;
    if (posix_spawn(&pid, ORB_SERVER_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

int WaitExit(pid_t pid) {
    int status = 0;
    // -1 also when the child died by a signal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Reads one line from fd byte by byte, so nothing after it is consumed.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    char c;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

int PortAfter(const std::string& line, const std::string& prefix) {
    if (line.rfind(prefix, 0) != 0)
        return 0;
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

}  // namespace

CommandResult RunServerCommand(const std::vector<std::string>& args, const std::string& input) {
    Pipe in, out, err;
    CommandResult result;
    const pid_t pid = Spawn(args, in.fds[0], out.fds[1], err.fds[1]);
    if (pid < 0)
        return result;
    // The parent drops the ends the child uses, so reads see end-of-file once the child's copies
    // close.
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();
    // Separate threads keep the child from blocking on one full pipe while the parent waits on
    // another.
    std::thread writer([&] {
        if (!input.empty() && write(in.fds[1], input.data(), input.size()) < 0)
            std::perror("write");
        // Closing gives the child end-of-file on standard input.
        in.CloseWrite();
    });
    std::thread errReader([&] { result.err = ReadAll(err.fds[0]); });
    result.out = ReadAll(out.fds[0]);
    errReader.join();
    writer.join();
    result.exitStatus = WaitExit(pid);
    return result;
}

ServerProcess::ServerProcess(const std::string& folder, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--data", folder, "--http-port", "0", "--https-port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    Pipe out;
    // The child shares the test's standard input and standard error.
    m_pid = Spawn(args, 0, out.fds[1], 2);
    if (m_pid < 0)
        return;
    out.CloseWrite();
    std::string line;
    // Also stops at end-of-file, when the child exits before printing both ports.
    while ((m_httpPort == 0 || m_httpsPort == 0) && ReadLine(out.fds[0], line)) {
        if (const int port = PortAfter(line, "listening on http://"))
            m_httpPort = port;
        if (const int port = PortAfter(line, "listening on https://"))
            m_httpsPort = port;
    }
    m_out = out.fds[0];
    // Ownership moves to m_out, so Pipe's destructor leaves the read end open while the child
    // runs.
    out.fds[0] = -1;
}

ServerProcess::~ServerProcess() {
    Stop();
}

int ServerProcess::Stop() {
    // -1 when never started or already stopped.
    if (m_pid < 0)
        return -1;
    kill(m_pid, SIGTERM);
    const int status = WaitExit(m_pid);
    m_pid = -1;
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
    return status;
}

}  // namespace orb::test
