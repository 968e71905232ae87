/*
 * Runs the notification program as a child process connected by two pipes. The session text goes
 * to its standard input. Its standard output is read until the child closes it or the limit
 * passes, and then the child is killed. Once the spawn has succeeded, the child is reaped with
 * waitpid before returning. The printed "result=" and "accounts=" lines fill the Outcome; a
 * missing result line or a short write leaves answered false with an error text.
 */
#include "NotifierProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "HostPaths.h"
#include "nimbo/Strings.h"
#include "nimbo/UniqueFd.h"

extern char** environ;

namespace nimbo::host {

namespace {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

bool MakePipe(Pipe& pipe) {
    int ends[2];
    // O_CLOEXEC keeps every end out of the child except the two duplicated onto its stdin and
    // stdout, so the child sees end of input once the host closes its write end.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    pipe.read.Reset(ends[0]);
    pipe.write.Reset(ends[1]);
    return true;
}

// The number after "key=" at the start of a line of text; fallback when there is none.
int LineNumber(const std::string& text, const std::string& key, bool& found) {
    // The leading newline lets a key on the first line match and stops "result" from matching
    // inside a longer key. For "accounts=2\nresult=3", at is 11 in the prefixed text, and atoi
    // reads from text + 11 + 6 + 1 = 18, which is "3". Text that is not a number gives 0.
    const size_t at = ("\n" + text).find("\n" + key + "=");
    found = at != std::string::npos;
    return found ? std::atoi(text.c_str() + at + key.size() + 1) : 0;
}

// Reads the child's output until it closes it or the deadline passes; false after the deadline.
bool ReadUntilClosed(int fd, std::chrono::steady_clock::time_point deadline, std::string& output) {
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is recomputed on every pass, so the deadline bounds the whole read
        // rather than each poll.
        if (left.count() <= 0) {
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        const ssize_t read = ::read(fd, buffer, sizeof(buffer));
        // End of file, after the child closes stdout, ends the read successfully; a read error is
        // treated the same way.
        if (read <= 0) {
            return true;
        }
        output.append(buffer, static_cast<size_t>(read));
    }
}

}  // namespace

std::filesystem::path NotifierProgram::InstalledPath() {
    return HostPaths::AppDataFolder() / "OrbNotify" / "Bin" / "NimboNotify";
}

NotifierProgram::Outcome NotifierProgram::Run(const std::string& command, const std::u16string& zid,
                                              const std::u16string& session,
                                              std::chrono::milliseconds limit) {
    Outcome outcome;
    const std::filesystem::path program = InstalledPath();
    if (::access(program.c_str(), X_OK) != 0) {
        outcome.error = "the notification program is not installed (" + program.string() + ")";
        return outcome;
    }
    Pipe input;
    Pipe output;
    if (!MakePipe(input) || !MakePipe(output)) {
        outcome.error = "no pipe to the notification program";
        return outcome;
    }
    std::vector<std::string> arguments{program.string(), command, "--zid", WideToUtf8(zid)};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write.Get(), STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the child's ends are closed so that the output pipe reaches end of
    // file when the child exits.
    input.read.Reset();
    output.write.Reset();
    if (spawned != 0) {
        outcome.error = "the notification program could not be started";
        return outcome;
    }
    // A program that ends early closes the pipe: the write fails instead of ending the host.
    const sighandler_t previous = ::signal(SIGPIPE, SIG_IGN);
    const std::string text = WideToUtf8(session);
    const bool written =
        ::write(input.write.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closing the write end right after writing signals end of input to the child.
    input.write.Reset();
    ::signal(SIGPIPE, previous);
    std::string printed;
    if (!ReadUntilClosed(output.read.Get(), std::chrono::steady_clock::now() + limit, printed)) {
        ::kill(pid, SIGKILL);
        outcome.error = "the notification program did not answer within " +
                        std::to_string(limit.count() / 1000) + " seconds";
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!outcome.error.empty()) {
        return outcome;
    }
    bool found = false;
    outcome.result = LineNumber(printed, "result", found);
    // answered needs both a complete write of the session and a result line. accounts is parsed
    // separately and stays 0 when its line is missing.
    outcome.answered = written && found;
    outcome.accounts = LineNumber(printed, "accounts", found);
    if (!outcome.answered) {
        outcome.error = "the notification program gave no result";
    }
    return outcome;
}

}  // namespace nimbo::host
