// The login manager against orb-server: the order of the events of each kind of login, what the
// saved-account store and the account folder hold afterwards, and the account key.
#include <filesystem>

#include "InertObject.h"
#include "LoginFixture.h"
#include "Watchdog.h"
#include "nimbo/Bstr.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"
#include "storage/LoginInfoStore.h"

namespace nimbo::test {
namespace {

namespace fs = std::filesystem;

// Event numbers of the login listener, as LoginFixture's Events reports them.
constexpr int32_t kLoginEnd = 2000;
constexpr int32_t kLogoutBegin = 2001;
constexpr int32_t kLogoutEnd = 2002;
constexpr int32_t kEnrolEnd = 2003;
constexpr int32_t kKeyBegin = 2004;
constexpr int32_t kKeyEnd = 2005;
constexpr int32_t kUpdateKey = 2007;

using LoginFlowTest = LoginFixture;

// A host's caller object for the manual windows: it answers its text, null standing for none.
class TestCaller final : public nimbo::test::InertObject<DovezIduve3::ILoginCaller> {
public:
    // Only the pointer is kept, so the text must outlive the caller object.
    explicit TestCaller(const char16_t* text) : m_text(text) {}

    void put_Text(const char16_t* text) override { m_text = text; }
    BSTR get_Text() override {
        ++reads;
        // Reads are counted so a test can check the window asked exactly once; a null text yields
        // a null BSTR.
        return m_text != nullptr ? SysAllocString(m_text) : nullptr;
    }

    int reads = 0;

private:
    const char16_t* m_text;
};

// Clamps count to the number of events, so a shorter journal is returned whole rather than read
// past its end.
std::vector<int32_t> FirstEvents(const std::vector<int32_t>& events, size_t count) {
    return {events.begin(),
            events.begin() + static_cast<ptrdiff_t>(std::min(count, events.size()))};
}

TEST_F(LoginFlowTest, LoginByAccountSavesTheAccountInItsFolderAndFetchesItsKey) {
    Watchdog watchdog(std::chrono::seconds(60), "login by account");
    StartApp();
    EXPECT_TRUE(m_journal.empty()) << "nothing saved: the automatic login raises nothing";
    LogIn();
    ASSERT_TRUE(PumpUntil([this] { return Heard(kKeyEnd); }));
    // After a fresh login the order is: login end, key download begins, key updated (value 1), key
    // download ends.
    EXPECT_EQ(Events(), (std::vector<int32_t>{kLoginEnd, kKeyBegin, kUpdateKey, kKeyEnd}));
    EXPECT_EQ(LastValue(kUpdateKey), 1);
    EXPECT_EQ(Manager().IsLoginedImpl(), 1);
    EXPECT_EQ(Manager().IsEnhSecurityImpl(), 1);

    const LoginResultInfo account = Cache().GetLoginInfo();
    ASSERT_FALSE(account.orbZid.empty());
    // The account folder is named by the store's key for the zid, inside the nimbo folder; the
    // cached path ends in a slash.
    const fs::path folder =
        m_appData.Path() / "nimbo" / WideToUtf8(CLoginInfoStore::FolderKey(account.orbZid));
    EXPECT_EQ(account.appUserDataPath, Utf8ToWide(folder.string() + "/"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(NowLoginValue(u"Zid"), WideToUtf8(account.orbZid));
    EXPECT_EQ(NowLoginValue(u"IsLogined"), "1");
    EXPECT_EQ(NowLoginValue(u"IsAuto"), "1");
    EXPECT_EQ(NowLoginValue(u"IsSavePass"), "1");
    const std::string savedQt = NowLoginValue(u"QT");
    ASSERT_FALSE(account.q.empty());
    EXPECT_FALSE(savedQt.empty());
    // The saved QT and Q entries must not contain the plain cookie text.
    EXPECT_EQ(savedQt.find(WideToUtf8(account.q)), std::string::npos)
        << "the cookies are sealed, not plain";
    EXPECT_EQ(NowLoginValue(u"Q").find(WideToUtf8(account.q)), std::string::npos);

    BSTR sealed = nullptr;
    // A round trip through the account key: text sealed under a name decrypts back to the same
    // text.
    ASSERT_EQ(Manager().EncryptStringImpl(u"notes", u"a secret line", &sealed), 1);
    BSTR plain = nullptr;
    Manager().DecryptStringImpl(u"notes", sealed, &plain);
    EXPECT_EQ(std::u16string(plain), u"a secret line");
    SysFreeString(sealed);
    SysFreeString(plain);
}

TEST_F(LoginFlowTest, ALoginFetchesTheAccountsHeadPictureIntoItsFolder) {
    Watchdog watchdog(std::chrono::seconds(60), "head picture");
    StartApp();
    LogIn();
    const std::u16string folder = Cache().GetLoginInfo().appUserDataPath;
    ASSERT_FALSE(folder.empty());
    // Written as HeadImage.jpg in the account folder; existing with a non-zero size counts as
    // downloaded.
    const fs::path picture = fs::path(WideToUtf8(folder)) / "HeadImage.jpg";
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(picture) && fs::file_size(picture) > 0; }))
        << "the answer's head picture URL is downloaded through the network manager";
}

TEST_F(LoginFlowTest, AWrongPasswordEndsLoggedOutWithTheServersError) {
    Watchdog watchdog(std::chrono::seconds(60), "wrong password");
    StartApp();
    ASSERT_EQ(Manager().LoginByAccountImpl(kEmail16, u"wrong", 0, 0, 0, nullptr), 1);
    // Right after the call the status is already LoggingIn; the answer arrives later through the
    // message pump.
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggingIn);
    ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
    EXPECT_EQ(Events(), std::vector<int32_t>{kLoginEnd});
    EXPECT_EQ(LastValue(kLoginEnd), 0);
    EXPECT_EQ(Cache().GetLastErrorCode(), 5009);
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedOut);
}

TEST_F(LoginFlowTest, TheAutomaticLoginReportsTheSavedAccountAtOnceThenChecksItsCookies) {
    Watchdog watchdog(std::chrono::seconds(90), "automatic login");
    StartApp();
    LogIn();
    // Stopping leaves the account saved in login.ini, so the second start finds it and logs in
    // automatically.
    StopApp();
    ClearJournal();

    StartApp();
    // Checked before any pumping: the saved account counts as logged in before the server answers.
    EXPECT_EQ(Manager().IsLoginedImpl(), 1) << "logged in before the server answered";
    // While that automatic login is pending, another request returns 0.
    EXPECT_EQ(Manager().LoginByAutoImpl(0, 0, nullptr), 0) << "a second one does nothing";
    ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
    EXPECT_EQ(LastValue(kLoginEnd), 1);
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedIn);
}

// The saved cookies are made worthless before the next start.
void SpoilSavedCookies(const fs::path& appData) {
    CLoginInfoStore::Environment environment;
    // The store reads login.ini from the same nimbo folder the application uses, with the trailing
    // slash it expects.
    environment.dataFolder = Utf8ToWide((appData / "nimbo").string() + "/");
    CLoginInfoStore store(environment);
    LoginInfoRecord saved;
    // The record is loaded and saved back with only its cookies replaced, so the account itself
    // stays saved.
    store.LoadLoginInfo(saved, true);
    saved.q = u"0000";
    saved.t = u"1111";
    saved.qt = u"Q=0000\r\nT=1111";
    store.SaveLoginInfo(saved, true);
}

TEST_F(LoginFlowTest, AnAutomaticLoginThatFailsStaysLoggedInOnlyWhenTheServerWasNotReached) {
    // Refused cookies ask for the password; the test's dialog is closed unconfirmed.
    struct Case {
        const char* what;
        bool serverUnreachable;
        intptr_t loginEnd;
        int status;
        std::vector<int> passwordAsked;
    };
    // In the unreachable case the password check servers point at port 9 of the local host: the
    // login ends with 1, status stays 2, and no password dialog opens. In the reachable case the
    // server refuses the spoiled cookies: the login ends with 0, status is 0, and the dialog is
    // asked once with error 1.
    const Case cases[] = {
        {"no server (9999)", true, 1, 2, {}},
        {"cookies refused (1)", false, 0, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watchdog watchdog(std::chrono::seconds(90), c.what);
        // Each round starts with no saved account and points the password check at the test server
        // before the first login.
        ForgetSavedAccounts();
        m_dialogs.verified.clear();
        Configure(u"Servers", u"PasswordCheckServer",
                  Utf8ToWide("https://127.0.0.1:" + std::to_string(m_server->HttpsPort())));
        Configure(u"Servers", u"PasswordCheckServerPlain",
                  Utf8ToWide("http://127.0.0.1:" + std::to_string(m_server->HttpPort())));
        StartApp();
        LogIn();
        StopApp();
        // The cookies are spoiled after StopApp, so the next start reads the spoiled ones.
        SpoilSavedCookies(m_appData.Path());
        if (c.serverUnreachable) {
            Configure(u"Servers", u"PasswordCheckServer", u"https://127.0.0.1:9");
            Configure(u"Servers", u"PasswordCheckServerPlain", u"http://127.0.0.1:9");
        }
        ClearJournal();
        StartApp();
        ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
        EXPECT_EQ(LastValue(kLoginEnd), c.loginEnd);
        EXPECT_EQ(static_cast<int>(Cache().GetLoginStatus()), c.status);
        EXPECT_EQ(m_dialogs.verified, c.passwordAsked);
        EXPECT_FALSE(NowLoginValue(u"QT").empty()) << "the saved cookies stay";
        StopApp();
    }
}

// A cookie check of the automatic login answered with error 1: the saved password no longer
// holds, so the user is asked for it; confirmed, the saved cookies are gone.
TEST_F(LoginFlowTest, ARefusedPasswordAsksTheUserAndForgetsTheSavedCookies) {
    // Closed, the failed login ends as any other and saves the record it was about again.
    struct Case {
        int answer;
        bool loginEndHeard;
        int status;
        bool cookiesForgotten;
    };
    // With answer 0 the dialog closes: OnLogin_End is heard, status is 0, and the cookies stay.
    // With answer 1 the dialog confirms: no login end is heard, status is 2, QT is emptied, and
    // IsSavePass becomes 0.
    for (const Case c : {Case{0, true, 0, false}, Case{1, false, 2, true}}) {
        SCOPED_TRACE(c.answer);
        Watchdog watchdog(std::chrono::seconds(60), "password request");
        ForgetSavedAccounts();
        ClearJournal();
        StartApp();
        LogIn();
        ClearJournal();
        m_dialogs.verifyAnswer = c.answer;
        m_dialogs.verified.clear();
        // A made-up result of an automatic login (type 2), refused with error 1, built from the
        // current account.
        auto refused = std::make_unique<LoginTaskRecord>(Cache().GetLoginInfo());
        refused->loginInfo.loginType = 2;
        refused->loginInfo.errorCode = 1;
        refused->loginInfo.successMark = 0;
        // Posted to the background window as message 0x5501 with 504 and the record's address.
        // release hands the record to the message's handler, so nothing here frees it.
        ASSERT_TRUE(PostMessageW(m_app->GetBackgroundManager().GetHwnd(), 0x5501, 504,
                                 reinterpret_cast<LPARAM>(refused.release())));
        ASSERT_TRUE(PumpUntil([this] { return !m_dialogs.verified.empty(); }));
        // A short extra pump lets the work after the dialog finish before the results are read.
        Pump(std::chrono::milliseconds(100));
        EXPECT_EQ(m_dialogs.verified, std::vector<int>{1});
        EXPECT_EQ(Heard(kLoginEnd), c.loginEndHeard);
        EXPECT_EQ(static_cast<int>(Cache().GetLoginStatus()), c.status);
        EXPECT_EQ(NowLoginValue(u"QT").empty(), c.cookiesForgotten);
        EXPECT_EQ(NowLoginValue(u"IsSavePass"), c.cookiesForgotten ? "0" : "1");
        StopApp();
    }
}

TEST_F(LoginFlowTest, ALoginFromTheWindowWhileLoggedInLogsOutFirst) {
    Watchdog watchdog(std::chrono::seconds(60), "login while logged in");
    StartApp();
    LogIn();
    ClearJournal();
    // A window login of the same account while it is still logged in.
    LoginResultInfo record;
    record.userName = kEmail16;
    record.password = kPassword16;
    record.accountType = 1;
    Manager().Login(record, 0);
    ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
    // Only the first three events are compared, leaving out the key events that may follow.
    EXPECT_EQ(FirstEvents(Events(), 3),
              (std::vector<int32_t>{kLogoutBegin, kLogoutEnd, kLoginEnd}));
    EXPECT_EQ(LastValue(kLogoutEnd), 1);
    EXPECT_EQ(LastValue(kLoginEnd), 1);
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedIn);
}

TEST_F(LoginFlowTest, TheManualWindowsOpenWithTheCallerObjectsTextInTheAccountBox) {
    Watchdog watchdog(std::chrono::seconds(60), "manual windows");
    StartApp();
    struct Case {
        const char* what;
        bool enrol;
        bool withCaller;
        const char16_t* text;
        std::u16string account;
    };
    const Case cases[] = {
        {"login with an account", false, true, u"preset@example.test", u"preset@example.test"},
        {"registration with an account", true, true, u"其他 帐号", u"其他 帐号"},
        {"an empty text", false, true, u"", u""},
        {"a null text", true, true, nullptr, u""},
        {"no caller object", false, false, nullptr, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCaller caller(c.text);
        // Without a caller object nothing is read and the account box opens empty.
        DovezIduve3::IPVCUnknown* object = c.withCaller ? &caller : nullptr;
        const int32_t answer = c.enrol ? Manager().EnrolByManual(nullptr, object, 0, nullptr)
                                       : Manager().LoginByManual(nullptr, object, 0, nullptr);
        EXPECT_EQ(answer, 1);
        ASSERT_FALSE(m_dialogs.shownPages.empty());
        // Page 1 is the registration window and page 0 the login window.
        EXPECT_EQ(m_dialogs.shownPages.back(), c.enrol ? 1 : 0);
        EXPECT_EQ(m_dialogs.shownAccounts.back(), c.account);
        // The caller's text is read once per window, even when it is empty or null.
        EXPECT_EQ(caller.reads, c.withCaller ? 1 : 0);
    }
}

TEST_F(LoginFlowTest, ARegistrationEndsThenLogsTheNewAccountIn) {
    Watchdog watchdog(std::chrono::seconds(60), "registration");
    StartApp();
    Manager().Enrol(u"newcomer@example.test", u"a new secret 9", 0);
    ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
    // The registration's end comes before the new account's login; later events are not checked.
    EXPECT_EQ(FirstEvents(Events(), 2), (std::vector<int32_t>{kEnrolEnd, kLoginEnd}));
    EXPECT_EQ(LastValue(kEnrolEnd), 1);
    EXPECT_EQ(LastValue(kLoginEnd), 1);
    const LoginResultInfo account = Cache().GetLoginInfo();
    EXPECT_EQ(account.userName, u"newcomer@example.test");
    EXPECT_EQ(account.loginType, 3);
    EXPECT_EQ(account.loginStatus, LoginStatus::LoggedIn);
}

TEST_F(LoginFlowTest, APictureCodeDemandedAndTheWindowClosedEndsWithError10000) {
    Watchdog watchdog(std::chrono::seconds(90), "picture code");
    StartApp();
    // Three wrong passwords in a row first, so that the real login below is met with a picture
    // code demand.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClearJournal();
        ASSERT_EQ(Manager().LoginByAccountImpl(kEmail16, u"wrong", 0, 0, 0, nullptr), 1);
        ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
    }
    ClearJournal();
    LoginResultInfo record;
    record.userName = kEmail16;
    record.password = kPassword16;
    record.accountType = 1;
    // An arbitrary requester value, checked to reach the picture-code dialog unchanged.
    const intptr_t requester = 0x4711;
    Manager().Login(record, requester);
    // The test dialog returns pictureAnswer 0, closing the window, so the login ends with value 0
    // and error 10000.
    ASSERT_TRUE(PumpUntil([this] { return Heard(kLoginEnd); }));
    EXPECT_EQ(m_dialogs.pictureRequesters, std::vector<intptr_t>{requester});
    ASSERT_EQ(m_dialogs.pictureLengths.size(), 1u);
    EXPECT_GT(m_dialogs.pictureLengths[0], 0) << "the window was shown the picture";
    EXPECT_EQ(Events(), std::vector<int32_t>{kLoginEnd});
    EXPECT_EQ(LastValue(kLoginEnd), 0);
    EXPECT_EQ(Cache().GetLastErrorCode(), 10000);
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedOut);
}

// The login module's notice of a cancelled login: the account is saved as logged out, quietly.
TEST_F(LoginFlowTest, ACancelledLoginOfTheLoginModuleSavesTheAccountLoggedOut) {
    Watchdog watchdog(std::chrono::seconds(60), "cancelled by the login module");
    StartApp();
    LogIn();
    ClearJournal();
    // Status and login.ini change at once with no event; the pump below checks that none arrives
    // later either.
    Manager().StoreCachedAsLoggedOut();
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedOut);
    EXPECT_EQ(NowLoginValue(u"IsLogined"), "0");
    EXPECT_FALSE(NowLoginValue(u"QT").empty()) << "the saved cookies stay";
    Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(Events().empty());
}

}  // namespace
}  // namespace nimbo::test
