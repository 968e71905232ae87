// Logouts: the confirmation, the logout codes that hold a logout back until they are freed or
// the wait limit has passed, and a listener that lets it go on at once.
#include "LoginFixture.h"
#include "Watchdog.h"

namespace nimbo::test {
namespace {

constexpr int32_t kLogoutBegin = 2001;
constexpr int32_t kLogoutEnd = 2002;

using LogoutTest = LoginFixture;

TEST_F(LogoutTest, ALogoutCodeHoldsTheLogoutUntilFreedOrTheLimitHasPassed) {
    Configure(u"Login", u"LogoutWaitMs", u"1500");
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "freed" : "never freed");
        Watchdog watchdog(std::chrono::seconds(60), "logout codes");
        ForgetSavedAccounts();
        ClearJournal();
        StartApp();
        LogIn();
        const int32_t code = Manager().AllocLogoutCodeImpl();
        ClearJournal();
        ASSERT_EQ(Manager().LogoutImpl(nullptr, 0, nullptr), 1);
        EXPECT_EQ(Cache().GetLoginStatus(), 3);
        Pump(std::chrono::milliseconds(700));
        EXPECT_EQ(Events(), std::vector<int32_t>{kLogoutBegin}) << "held back by the code";
        if (freed) {
            Manager().FreeLogoutCodeImpl(code);
        }
        ASSERT_TRUE(PumpUntil([this] { return Heard(kLogoutEnd); }));
        EXPECT_EQ(LastValue(kLogoutEnd), 1);
        EXPECT_EQ(Cache().GetLoginStatus(), 0);
        EXPECT_FALSE(Manager().GetLogoutCodes().HasOutstanding());
        EXPECT_EQ(NowLoginValue(u"IsAuto"), "0");
        EXPECT_FALSE(NowLoginValue(u"QT").empty()) << "an internal logout keeps the cookies";
        StopApp();
    }
}

TEST_F(LogoutTest, AListenerAnsweringTheBeginEventLetsTheLogoutGoOnAtOnce) {
    Watchdog watchdog(std::chrono::seconds(60), "logout answered");
    StartApp();
    LogIn();
    Manager().AllocLogoutCodeImpl();
    ClearJournal();
    m_listener.beginAnswer = 1;
    ASSERT_EQ(Manager().LogoutImpl(nullptr, 0, nullptr), 1);
    EXPECT_EQ(Events(), (std::vector<int32_t>{kLogoutBegin, kLogoutEnd}));
    EXPECT_EQ(Cache().GetLoginStatus(), 0);
}

TEST_F(LogoutTest, TheConfirmationDecidesWhetherAndHowTheAccountLogsOut) {
    struct Case {
        const char* what;
        int answer;
        bool forget;
        int status;
        bool cookiesKept;
    };
    const Case cases[] = {
        {"cancelled", 0, false, 2, true},
        {"confirmed", 1, false, 0, true},
        {"confirmed, forgetting the cookies", 1, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watchdog watchdog(std::chrono::seconds(60), c.what);
        ForgetSavedAccounts();
        ClearJournal();
        StartApp();
        LogIn();
        m_dialogs.logoutAnswer = c.answer;
        m_dialogs.forgetOnLogout = c.forget;
        EXPECT_EQ(Manager().LogoutImpl(reinterpret_cast<HWND>(1), 0, nullptr), c.answer);
        PumpUntil([this] { return Cache().GetLoginStatus() != 3; });
        EXPECT_EQ(Cache().GetLoginStatus(), c.status);
        EXPECT_EQ(!NowLoginValue(u"QT").empty(), c.cookiesKept);
        StopApp();
    }
}

}  // namespace
}  // namespace nimbo::test
