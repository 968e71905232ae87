// Logouts: the confirmation, the logout codes that hold a logout back until they are freed or
// the wait limit has passed, and a listener that lets it go on at once.
#include "LoginFixture.h"
#include "Watchdog.h"
#include "automation/EventParamsInfo.h"

namespace nimbo::test {
namespace {

// The event numbers the fixture's journal records when a logout begins and when it ends.
constexpr int32_t kLogoutBegin = 2001;
constexpr int32_t kLogoutEnd = 2002;

using LogoutTest = LoginFixture;

// The loop runs the same logout twice, once freeing the held code and once never freeing it. Both
// runs must end with an end event of value 1, a logged-out status and no outstanding codes.
TEST_F(LogoutTest, ALogoutCodeHoldsTheLogoutUntilFreedOrTheLimitHasPassed) {
    // Sets a logout wait limit of 1500 ms, which the 700 ms pump below stays well under.
    Configure(u"Login", u"LogoutWaitMs", u"1500");
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "freed" : "never freed");
        Watchdog watchdog(std::chrono::seconds(60), "logout codes");
        ForgetSavedAccounts();
        ClearJournal();
        StartApp();
        LogIn();
        // The code is allocated before the journal is cleared, so Events afterwards holds only
        // what the logout raises.
        const int32_t code = Manager().AllocLogoutCodeImpl();
        ClearJournal();
        // With a null window there is no confirmation. LogoutImpl returns 1 and the status is
        // LoggingOut at once, before any pumping.
        ASSERT_EQ(Manager().LogoutImpl(nullptr, 0, nullptr), 1);
        EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggingOut);
        // After 700 ms, under the 1500 ms limit, only the begin event has been raised, which shows
        // the code is holding the logout back.
        Pump(std::chrono::milliseconds(700));
        EXPECT_EQ(Events(), std::vector<int32_t>{kLogoutBegin}) << "held back by the code";
        if (freed) {
            Manager().FreeLogoutCodeImpl(code);
        }
        // In the never-freed run, the end event comes only after the 1500 ms limit passes. That is
        // well inside the 60 s watchdog.
        ASSERT_TRUE(PumpUntil([this] { return Heard(kLogoutEnd); }));
        EXPECT_EQ(LastValue(kLogoutEnd), 1);
        EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedOut);
        EXPECT_FALSE(Manager().GetLogoutCodes().HasOutstanding());
        // The logout resets IsAuto to "0" but leaves QT in place, because nothing asked it to
        // forget the cookies.
        EXPECT_EQ(NowLoginValue(u"IsAuto"), "0");
        EXPECT_FALSE(NowLoginValue(u"QT").empty()) << "an internal logout keeps the cookies";
        StopApp();
    }
}

// The listener answers the begin event with 1. Both events are then already journaled when
// LogoutImpl returns, with no pumping, even though a logout code is still held.
TEST_F(LogoutTest, AListenerAnsweringTheBeginEventLetsTheLogoutGoOnAtOnce) {
    Watchdog watchdog(std::chrono::seconds(60), "logout answered");
    StartApp();
    LogIn();
    Manager().AllocLogoutCodeImpl();
    ClearJournal();
    m_listener.beginAnswer = 1;
    ASSERT_EQ(Manager().LogoutImpl(nullptr, 0, nullptr), 1);
    EXPECT_EQ(Events(), (std::vector<int32_t>{kLogoutBegin, kLogoutEnd}));
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedOut);
}

// A non-null window makes LogoutImpl ask for confirmation through m_dialogs, and it returns that
// answer. An answer of 0 leaves the status at 2 with the cookies kept. An answer of 1 logs out to
// status 0, and forgetOnLogout also drops QT.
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
        // When the logout is cancelled, the status is never LoggingOut, so this returns at once.
        // Its result goes unchecked because the status check below covers every case.
        PumpUntil([this] { return Cache().GetLoginStatus() != LoginStatus::LoggingOut; });
        EXPECT_EQ(static_cast<int>(Cache().GetLoginStatus()), c.status);
        EXPECT_EQ(!NowLoginValue(u"QT").empty(), c.cookiesKept);
        StopApp();
    }
}

// A logout asked to forget the cookies ends their session on the server too: the same cookies
// no longer log in, even from a copy.
TEST_F(LogoutTest, AForgettingLogoutEndsTheSessionOfItsCookies) {
    Watchdog watchdog(std::chrono::seconds(60), "forgetting logout");
    StartApp();
    LogIn();
    const LoginResultInfo account = Cache().GetLoginInfo();
    ASSERT_FALSE(account.qt.empty());
    // The parameters object is reference counted. The test takes its own reference before the call
    // and releases it afterwards. Setting kClearSavedPasswordKey to "1" is what makes this logout
    // forget the cookies.
    CEventParamsInfo* params = new CEventParamsInfo();
    params->AddRef();
    params->put_KeyValue(DovezIduve3::kClearSavedPasswordKey, u"1");
    ClearJournal();
    ASSERT_EQ(Manager().LogoutImpl(nullptr, 0, params), 1);
    params->Release();
    ASSERT_TRUE(PumpUntil([this] { return Heard(kLogoutEnd); }));
    EXPECT_EQ(Events(), (std::vector<int32_t>{kLogoutBegin, kLogoutEnd}));
    EXPECT_EQ(NowLoginValue(u"QT"), "");
    EXPECT_EQ(NowLoginValue(u"IsSavePass"), "0");
    StopApp();

    StartApp();
    ClearJournal();
    // After a restart, the saved copy of the old qt is offered for a cookie login. Its end event,
    // 2000, carrying 0 shows the server refused the session.
    ASSERT_EQ(Manager().LoginByCookieImpl(kEmail16, account.qt.c_str(), 1, 0, 0, nullptr), 1);
    ASSERT_TRUE(PumpUntil([this] { return Heard(2000); }));
    EXPECT_EQ(LastValue(2000), 0) << "the ended session's cookies are refused";
}

}  // namespace
}  // namespace nimbo::test
