// nimbo-host drive against orb-server: a registration and logins through the windows, driven by
// a script on the headless display; and a script line that cannot be carried out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "ServedAppData.h"
#include "TempDir.h"
#include "Watchdog.h"

namespace nimbo::test {
namespace {

namespace fs = std::filesystem;

// The account the served app data is started with. This password must never appear in nimbo-host's
// output.
constexpr const char* kEmail = "drive-reader@example.test";
constexpr const char* kPassword = "drive secret 5";

class DriveCommandTest : public ::testing::Test {
protected:
    // A failed start ends the test before any script is driven.
    void SetUp() override { ASSERT_TRUE(m_served.Start(kEmail, kPassword)); }

    // Runs nimbo-host drive with the script; its exit status.
    int Drive(const std::string& script) {
        // The script file and the captured output are replaced on each call, so a test can drive
        // several scripts in turn and check only the latest run.
        const fs::path file = m_work.Path() / "script.txt";
        std::ofstream(file) << script;
        HostProcess host(std::string(NIMBO_BIN_DIR) + "/nimbo-host",
                         {"--appdata", m_served.Str(), "drive", file.string()}, m_work.Path());
        const int status = host.Wait();
        m_out = host.Output();
        m_err = host.Errors();
        return status;
    }

    // Only the standard output is searched; errors are checked directly through m_err.
    bool Says(const std::string& text) const { return m_out.find(text) != std::string::npos; }

    // Declared first, so it is constructed before the served data and the work folder and
    // destroyed after them.
    Watchdog m_watchdog{std::chrono::seconds(110), "a drive script"};
    ServedAppData m_served;
    TempDir m_work;
    std::string m_out;
    std::string m_err;
};

TEST_F(DriveCommandTest, RegistersThenLogsInThroughTheWindows) {
    const fs::path shot = m_work.Path() / "shots" / "failed.png";
    const std::string script = std::string("show enrol\n") +
                               "type email second@example.test\n"
                               "type password second 77\n"
                               "type confirm second 77\n"
                               "click submit\n"
                               "wait OnEnrol_End 60\n"
                               "wait OnLogin_End 60\n"
                               "show login " +
                               kEmail +
                               "\n"
                               "type password wrong one\n"
                               "key Enter\n"
                               "wait OnLogin_End 60\n"
                               "shot " +
                               shot.string() +
                               "\n"
                               "type password " +
                               kPassword +
                               "\n"
                               "click submit\n"
                               "wait OnLogin_End 60\n";
    ASSERT_EQ(Drive(script), 0) << m_out << m_err;
    EXPECT_TRUE(Says("line 6: OnEnrol_End(1)")) << m_out;
    EXPECT_TRUE(Says("line 7: OnLogin_End(1)")) << m_out;
    // The account came with the caller object: nothing was typed into the account box.
    EXPECT_TRUE(Says(std::string("line 8: show login with the account ") + kEmail)) << m_out;
    EXPECT_FALSE(Says("into account")) << m_out;
    EXPECT_TRUE(Says("line 11: OnLogin_End(0), error 5009: 帐号或密码错误")) << m_out;
    EXPECT_TRUE(Says("line 15: OnLogin_End(1)")) << m_out;
    EXPECT_TRUE(Says("saved LoginWnd as " + shot.string())) << m_out;
    // More than 1000 bytes shows that a real image was saved, not an empty file.
    EXPECT_GT(fs::file_size(shot), 1000u);
    EXPECT_TRUE(Says("The script ran to its end.")) << m_out;
    // The password never shows in the output.
    EXPECT_FALSE(Says(kPassword));
}

TEST_F(DriveCommandTest, ALineThatCannotBeCarriedOutStopsTheScript) {
    EXPECT_EQ(Drive("show login\ntype account someone\nclick frobnicate\nclick submit\n"), 1);
    EXPECT_NE(m_err.find("line 3: the window LoginWnd has no control named 'frobnicate'"),
              std::string::npos)
        << m_err;
    EXPECT_FALSE(Says("line 4"));
    // An unknown event is already refused when the script is read, and the run still ends with
    // status 1 and names the line.
    EXPECT_EQ(Drive("show login\nwait OnNothing\n"), 1);
    EXPECT_NE(m_err.find("line 2: wait needs an event"), std::string::npos) << m_err;
}

}  // namespace
}  // namespace nimbo::test
