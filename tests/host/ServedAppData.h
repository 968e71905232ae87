// An application-data folder whose plug-in configuration points at an orb-server of its own: what
// the tests that run nimbo-host against the reference server start from. The server keeps its
// data in a folder of its own and runs until it is restarted or the object ends. One test thread.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "TempDir.h"

namespace nimbo::test {

class ServedAppData {
public:
    // Adds the account (the password goes to the server on standard input) and starts the server,
    // which writes the plug-in's configuration into the folder.
    ::testing::AssertionResult Start(const std::string& email, const std::string& password);
    ::testing::AssertionResult AddUser(const std::string& email, const std::string& password) const;
    // Stops the server and starts it again on the same data with extra arguments; it writes the
    // configuration that points at it to clientConfig.
    ::testing::AssertionResult Restart(const std::filesystem::path& clientConfig,
                                       const std::vector<std::string>& extra);

    const std::filesystem::path& Path() const { return m_appData.Path(); }
    std::string Str() const { return m_appData.Str(); }
    // The plug-in's configuration in the folder.
    std::filesystem::path ConfigFile() const { return Path() / "nimbo" / "nimbo-config.ini"; }
    // The server's data folder.
    std::string ServerData() const { return m_serverData.Str(); }

private:
    TempDir m_serverData;
    TempDir m_appData;
    std::unique_ptr<orb::test::ServerProcess> m_server;
};

}  // namespace nimbo::test
