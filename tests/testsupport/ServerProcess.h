// Runs orb-server as a child process for the tests: one-shot commands with their exit status and
// output, or a serving server on ephemeral ports that is stopped with SIGTERM. Test thread only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orb::test {

struct CommandResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs orb-server with args, feeding input on standard input, and waits for it.
CommandResult RunServerCommand(const std::vector<std::string>& args, const std::string& input = {});

class ServerProcess {
public:
    // Starts "orb-server --data folder --http-port 0 --https-port 0" plus extra and waits until
    // it prints both ports; Running() tells whether it got there.
    ServerProcess(const std::string& folder, const std::vector<std::string>& extra = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Running() const { return m_httpPort > 0 && m_httpsPort > 0; }
    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }
    // The child's process id, to stall it (SIGSTOP) and let it go on (SIGCONT).
    pid_t Pid() const { return m_pid; }
    // Sends SIGTERM and waits; the exit status, or -1 when it did not exit normally.
    int Stop();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};

}  // namespace orb::test
