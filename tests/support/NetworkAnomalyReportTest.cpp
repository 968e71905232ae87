// The network-anomaly report against the reference server: asked first, then sent encrypted to
// hc.php, where it must arrive decrypted with its exact head line.
#include "support/NetworkAnomalyReport.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigFileManager.h"
#include "ScopedEnvironment.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "common/PluginPaths.h"
#include "nimbo/MessageBox.h"
#include "nimbo/Strings.h"
#include "support/MachineIdentity.h"

namespace {

// The arguments of one message-box call, as captured by the observer.
struct AskedBox {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};

// A reference server with a client configuration the plug-in's settings are loaded from, and a
// record of every question asked. Leaves the settings and the answer policy as it found them.
class NetworkAnomalyReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string config = (m_dir.Path() / "nimbo-config.ini").string();
        // The server gets the path of a client configuration, and that file is then loaded into
        // ConfigFileManager so that the report goes to this server.
        m_server = std::make_unique<orb::test::ServerProcess>(
            DataFolder(), std::vector<std::string>{"--client-config", config});
        ASSERT_TRUE(m_server->Running());
        ConfigFileManager::Instance().Load(nimbo::Utf8ToWide(config));
        // Records each question instead of showing it; the answer given comes from
        // SetMessageBoxAnswer in each test.
        nimbo::SetMessageBoxObserver([this](HWND owner, std::u16string_view text,
                                            std::u16string_view caption, UINT type, int) {
            m_asked.push_back({owner, std::u16string(text), std::u16string(caption), type});
        });
    }
    void TearDown() override {
        // Restores the global observer, the answer policy and the default configuration so that
        // later tests see none of this test's settings.
        nimbo::SetMessageBoxObserver({});
        nimbo::SetMessageBoxAnswer(std::nullopt);
        ConfigFileManager::Instance().Load(ConfigFileManager::DefaultFile());
    }

    std::string DataFolder() const { return (m_dir.Path() / "data").string(); }

    // Stops the server and reads what hc.php kept.
    std::vector<std::string> KeptReports() {
        // The server must be stopped first; the reports command then prints a JSON array of the
        // kept report strings.
        EXPECT_EQ(m_server->Stop(), 0);
        const orb::test::CommandResult listed =
            orb::test::RunServerCommand({"reports", "--data", DataFolder()});
        EXPECT_EQ(listed.exitStatus, 0) << listed.err;
        Json::Value root;
        std::istringstream in(listed.out);
        in >> root;
        std::vector<std::string> reports;
        for (const Json::Value& report : root)
            reports.push_back(report.asString());
        return reports;
    }

    static LoginInfoRecord Account() {
        LoginInfoRecord info;
        info.userName = u"用户 a";
        info.orbZid = u"4021";
        // qt contains =, +, / and CR LF, so its URL encoding in the head line can be checked.
        info.qt = u"Q=ab+c/d=\r\nT=x=1";
        return info;
    }

    nimbo::test::Watchdog m_wd{std::chrono::seconds(60), "network-anomaly report"};
    nimbo::test::TempDir m_dir;
    std::unique_ptr<orb::test::ServerProcess> m_server;
    std::vector<AskedBox> m_asked;
};

TEST_F(NetworkAnomalyReportTest, AsksTheUserAndSendsNothingWithoutYes) {
    // Declining must still ask exactly once, but nothing may reach hc.php.
    nimbo::SetMessageBoxAnswer(nimbo::MessageBoxAnswer::Decline);
    ReportNetworkAnomaly(Account(), u"LoginEnro_ManuLogin", "request and answer");

    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].owner, nullptr);
    EXPECT_EQ(m_asked[0].caption, u"提示");
    EXPECT_EQ(m_asked[0].text,
              u"网络传输异常，我们已经创建了一条日志信息，您可以发送给我们，\r\n"
              u"帮助我们改善服务质量。这些信息是机密的，不会透漏给第三方。\r\n"
              u"是否发送这些信息?");
    // A yes/no question with the information icon and no owner window.
    EXPECT_EQ(m_asked[0].type, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_TRUE(KeptReports().empty());
}

TEST_F(NetworkAnomalyReportTest, YesSendsTheHeadLineAndTheDiagnosticTextEncrypted) {
    nimbo::SetMessageBoxAnswer(nimbo::MessageBoxAnswer::Accept);
    const std::string address =
        "https://127.0.0.1:" + std::to_string(m_server->HttpsPort()) + "/hc.php?";
    const auto headLine = [&](const std::string& logName) {
        // The head line carries the machine id, the log name, the plug-in version, the encoded qt,
        // the zid and finally the raw user name; the body follows after CRLF.
        return address + "?m=" + nimbo::WideToUtf8(GetMachineId()) + "&mn=" + logName +
               "&v=" + nimbo::WideToUtf8(CPluginPaths::OwnVersion()) +
               "&qt=Q%3Dab%2Bc%2Fd%3D%0D%0AT%3Dx%3D1&zid=4021&n=";
    };
    // The diagnostic text is ANSI: it arrives as UTF-8 whatever the code page.
    struct Case {
        const char* codePage;
        std::u16string diagnostic;
        const char16_t* userName;
    };
    const Case cases[] = {
        {nullptr, u"GET /intf.php?method=UserIntf.login\r\nvt: 12\r\n\r\n{}", u"用户 a"},
        {"GBK", u"应答：\r\n{\"errno\":0}", u"reader"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Each case runs under its own ANSI code page, which is restored when the case ends.
        nimbo::test::ScopedEnvironment codePage("NIMBO_ANSI_CODEPAGE", c.codePage);
        LoginInfoRecord info = Account();
        info.userName = c.userName;
        // The diagnostic is converted to ANSI under that code page but must be kept as UTF-8.
        ReportNetworkAnomaly(info, u"favorites_uploadfile", nimbo::WideToAnsi(c.diagnostic));
        expected.push_back(headLine("favorites_uploadfile") + nimbo::WideToUtf8(c.userName) +
                           "\r\n" + nimbo::WideToUtf8(c.diagnostic));
    }
    // One question per report, each answered yes.
    EXPECT_EQ(m_asked.size(), std::size(cases));
    EXPECT_EQ(KeptReports(), expected);
}

}  // namespace
