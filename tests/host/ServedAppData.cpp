/*
 * Sets up the server side of a host test. Start registers one account through the server's adduser
 * command, creates the folder for the plug-in's configuration and launches the server. Restart
 * replaces the running server with a new one on the same data folder. Each step returns a gtest
 * assertion result carrying the failure's details, so callers can ASSERT_TRUE on it.
 */
#include "ServedAppData.h"

namespace nimbo::test {

::testing::AssertionResult ServedAppData::Start(const std::string& email,
                                                const std::string& password) {
    if (::testing::AssertionResult added = AddUser(email, password); !added) {
        return added;
    }
    std::filesystem::create_directories(ConfigFile().parent_path());
    return Restart(ConfigFile(), {});
}

::testing::AssertionResult ServedAppData::AddUser(const std::string& email,
                                                  const std::string& password) const {
    const orb::test::CommandResult added = orb::test::RunServerCommand(
        {"adduser", "--data", m_serverData.Str(), email}, password + "\n");
    // A failure carries the command's exit status and its error output.
    if (added.exitStatus != 0) {
        return ::testing::AssertionFailure() << "orb-server adduser " << email << " exited with "
                                             << added.exitStatus << ": " << added.err;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ServedAppData::Restart(const std::filesystem::path& clientConfig,
                                                  const std::vector<std::string>& extra) {
    // The old server is released before its replacement is built, so it ends before another starts
    // on the same data.
    m_server.reset();
    std::vector<std::string> arguments{"--client-config", clientConfig.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    m_server = std::make_unique<orb::test::ServerProcess>(m_serverData.Str(), arguments);
    if (!m_server->Running()) {
        return ::testing::AssertionFailure() << "orb-server did not start";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace nimbo::test
