// The Q and T cookies of orb-server as the login manager uses them: the zid a cookie login learns
// from them, the web sign-in that marks T, and the password asked for when the server no longer
// knows the session.
#include <filesystem>
#include <thread>

#include "ConfigFileManager.h"
#include "LoginFixture.h"
#include "Watchdog.h"
#include "nimbo/Cookies.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"

namespace nimbo::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kLoginEnd = 2000;

class ServerCookiesTest : public LoginFixture {
protected:
    std::string LoginIniValue(const std::u16string& section, const char16_t* key) const {
        char16_t value[4096] = {};
        const std::u16string ini = Utf8ToWide((m_appData.Path() / "nimbo" / "login.ini").string());
        GetPrivateProfileStringW(section.c_str(), key, u"", value, 4096, ini.c_str());
        return WideToUtf8(value);
    }

    // Starts the server again on the same data with a session lifetime of a second.
    void ShortenSessions() {
        m_server->Stop();
        const std::u16string settings =
            Utf8ToWide((fs::path(m_serverData.Str()) / "orb-server.ini").string());
        WritePrivateProfileStringW(u"Sessions", u"LifetimeSeconds", u"1", settings.c_str());
        m_server = std::make_unique<orb::test::ServerProcess>(
            m_serverData.Str(),
            std::vector<std::string>{"--client-config", WideToUtf8(ConfigFile())});
        ASSERT_TRUE(m_server->Running());
        ConfigFileManager::Instance().Load(ConfigFile());
    }

    // The named cookie the account web site carries, "" when none.
    static std::string SiteCookie(const char16_t* name) {
        const std::u16string site =
            ConfigFileManager::Instance().ServerAddress(ConfigFileManager::Server::AccountWebSite) +
            u"/";
        char16_t buffer[4096];
        DWORD size = 4096;
        if (!InternetGetCookieW(site.c_str(), name, buffer, &size)) {
            return {};
        }
        return WideToUtf8(std::u16string(buffer, size));
    }
};

TEST_F(ServerCookiesTest, ACookieLoginLearnsTheZidFromTheCookiesAndSavesItsSection) {
    Watchdog watchdog(std::chrono::seconds(90), "cookie login");
    StartApp();
    LogIn();
    const LoginResultInfo loggedIn = Cache().GetLoginInfo();
    ASSERT_FALSE(loggedIn.orbZid.empty());
    StopApp();
    ForgetSavedAccounts();

    StartApp();
    ClearJournal();
    ASSERT_EQ(Manager().LoginByCookieImpl(kEmail16, loggedIn.qt.c_str(), 1, 0, 0, nullptr), 1);
    ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
    EXPECT_EQ(LastValue(kLoginEnd), 1) << Cache().GetLastErrorCode();
    EXPECT_EQ(Cache().GetLoginInfo().orbZid, loggedIn.orbZid);
    EXPECT_EQ(LoginIniValue(loggedIn.orbZid, u"NowUser"), kEmail);
    EXPECT_EQ(NowLoginValue(u"Zid"), WideToUtf8(loggedIn.orbZid));
}

TEST_F(ServerCookiesTest, ALoginOfAnAccountThatSignsInOnTheWebSetsTheSiteCookies) {
    Watchdog watchdog(std::chrono::seconds(90), "web sign-in");
    StartApp();
    LogIn();
    const std::u16string nimboIni = Cache().GetAppUserDataPath() + u"nimbo.ini";
    ASSERT_EQ(Manager().LogoutImpl(nullptr, 0, nullptr), 1);
    ASSERT_TRUE(PumpUntil([this] { return Cache().GetLoginStatus() == LoginStatus::LoggedOut; }));
    EXPECT_EQ(SiteCookie(u"T"), "");
    WritePrivateProfileStringW(u"FAV", u"SyncLoginWeb", u"1", nimboIni.c_str());

    LogIn();
    const LoginResultInfo account = Cache().GetLoginInfo();
    ASSERT_EQ(account.t.substr(account.t.size() - 5), u"a%3D0");
    EXPECT_EQ(SiteCookie(u"T"), "T=" + WideToUtf8(account.t.substr(0, account.t.size() - 1)) + "1");
    EXPECT_EQ(SiteCookie(u"Q"), "Q=" + WideToUtf8(account.q));
}

TEST_F(ServerCookiesTest, AnExpiredSessionAtStartAsksForThePasswordOnceAndForgetsTheCookies) {
    Watchdog watchdog(std::chrono::seconds(90), "expired session");
    ShortenSessions();
    StartApp();
    LogIn();
    StopApp();
    // Whole seconds count: two of them put the session past its one-second life.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    m_dialogs.verifyAnswer = 1;
    StartApp();
    ASSERT_TRUE(PumpUntil([this] { return !m_dialogs.verified.empty(); }));
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(m_dialogs.verified, std::vector<int>{1});
    EXPECT_EQ(NowLoginValue(u"QT"), "");
    EXPECT_EQ(NowLoginValue(u"IsSavePass"), "0");
}

}  // namespace
}  // namespace nimbo::test
