// The notification program's answer to the plug-in's query when it holds the account's session: it
// backs its reminder accounts up on the reference server and answers 0 (the server took them),
// then 1 (the server held them already); with a session the server refuses it answers 2.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DovezIduve3/NotifyMessages.h"
#include "NotifierProcess.h"
#include "ServerProcess.h"
#include "TaskTestSupport.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"
#include "tasks/TaskLogin.h"

namespace {

namespace fs = std::filesystem;
using namespace DovezIduve3;

class ReminderQueryTest : public ::testing::Test, private CMsgWnd::IHandler {
protected:
    void SetUp() override {
        // Windows are found by title among the processes sharing the runtime folder; another
        // test's notification program for the same account must not answer this test's query.
        fs::create_directories(Root() / "runtime");
        ::setenv("XDG_RUNTIME_DIR", (Root() / "runtime").c_str(), 1);
        ASSERT_EQ(orb::test::RunServerCommand({"adduser", "--data", Data(), "reader@example.com"},
                                              "Secret+1\n")
                      .exitStatus,
                  0);
        m_server = std::make_unique<orb::test::ServerProcess>(
            Data(), std::vector<std::string>{"--client-config", m_folder.ConfigPath()});
        ASSERT_TRUE(m_server->Running());
        m_folder.Reload();
        // The program reads the family's settings where the plug-in keeps them.
        fs::create_directories(Root() / "nimbo");
        fs::copy_file(m_folder.ConfigPath(), Root() / "nimbo" / "nimbo-config.ini");
        tasks_test::TaskRunner runner;
        runner.RunUntilNotified(std::make_unique<CTaskLogin>(
                                    tasks_test::MakeRecord(u"reader@example.com", u"Secret+1")),
                                CBackgroundManager::kNotifyLoginResult);
        m_account = runner.Record(CBackgroundManager::kNotifyLoginResult)->loginInfo;
        ASSERT_FALSE(m_account.qt.empty());
        ASSERT_TRUE(m_window.Create(CMsgWnd::MakeUniqueClassName()));
    }

    fs::path Root() const { return m_folder.Folder().Path(); }
    std::string Data() const { return (Root() / "data").string(); }

    // Starts the program for the account with session on its standard input.
    std::unique_ptr<nimbo::test::NotifierProcess> Start(const std::u16string& session) {
        const fs::path input = Root() / "session";
        std::ofstream(input, std::ios::binary | std::ios::trunc) << nimbo::WideToUtf8(session);
        auto notifier = std::make_unique<nimbo::test::NotifierProcess>(
            (Root() / "journal").string(),
            std::vector<std::string>{"--zid", nimbo::WideToUtf8(m_account.orbZid), "--accounts",
                                     "2", "--session-stdin"},
            input.string());
        EXPECT_TRUE(notifier->WaitForWindow(std::u16string(kNotifyWindowTitle) +
                                            kNotifyWindowAccountSuffix + m_account.orbZid));
        return notifier;
    }

    // Posts the query as the plug-in does and serves the window until the answer arrives.
    std::optional<WPARAM> Query() {
        m_answer.reset();
        const HWND notifier = FindWindowW(nullptr, (std::u16string(kNotifyWindowTitle) +
                                                    kNotifyWindowAccountSuffix + m_account.orbZid)
                                                       .c_str());
        PostMessageW(notifier, kNotifyQuery, 0, reinterpret_cast<LPARAM>(m_window.GetHwnd()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        MSG message;
        while (!m_answer && std::chrono::steady_clock::now() < deadline) {
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            } else {
                nimbo::WaitForQueueInput(100);
            }
        }
        return m_answer;
    }

    fs::path AccountFolder() const {
        return Root() / "OrbNotify" / "Data" / "User" / nimbo::WideToUtf8(m_account.orbZid);
    }

    tasks_test::ConfiguredFolder m_folder;
    std::unique_ptr<orb::test::ServerProcess> m_server;
    LoginResultInfo m_account;
    CMsgWnd m_window{this};
    std::optional<WPARAM> m_answer;

private:
    int OnMessage(HWND, UINT message, WPARAM wParam, LPARAM) override {
        if (message != kNotifyQueryAnswer) {
            return 0;
        }
        m_answer = wParam;
        return 1;
    }
};

TEST_F(ReminderQueryTest, TheQueryBacksTheAccountsUpUnderTheSession) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(100), "reminder query");
    const auto notifier = Start(m_account.qt);
    EXPECT_EQ(Query(), std::optional<WPARAM>(0)) << "taken";
    EXPECT_EQ(Query(), std::optional<WPARAM>(1)) << "held already";
    EXPECT_EQ(notifier->Journal().back(), "backup 3");
    EXPECT_TRUE(fs::exists(AccountFolder() / "Duvozozovi.upload"));
    std::ifstream accounts(AccountFolder() / "Accounts.txt");
    std::string first;
    EXPECT_TRUE(std::getline(accounts, first));
    EXPECT_EQ(first, "mail\treader1@example.test");
}

TEST_F(ReminderQueryTest, ASessionTheServerRefusesIsAFailure) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(100), "refused reminder query");
    const auto notifier = Start(u"Q=someone\r\nT=else");
    EXPECT_EQ(Query(), std::optional<WPARAM>(2));
    EXPECT_EQ(notifier->Journal().back(), "backup -2");
    EXPECT_FALSE(fs::exists(AccountFolder() / "Duvozozovi.upload"));
}

}  // namespace
