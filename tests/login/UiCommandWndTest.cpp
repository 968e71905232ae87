// The UI command window of a started application: each command the login window posts and what
// it does to the usage counters, the saved accounts and the login manager.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "LoginFixture.h"
#include "Watchdog.h"
#include "mainwnd/MainWndManager.h"
#include "nimbo/Message.h"
#include "nimbo/MessageBox.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "storage/LoginInfoStore.h"
#include "support/StatStore.h"
#include "ui/windows/LoginPage.h"
#include "ui/windows/UiCommands.h"

namespace nimbo::test {
namespace {

namespace Command = X::UiCommand;
namespace Counter = X::UsageCounter;

// The journal's event numbers for a logout's begin and end, a login's end and a cancelled login.
constexpr int32_t kLogoutBegin = 2001;
constexpr int32_t kLogoutEnd = 2002;
constexpr int32_t kLoginEnd = 2000;
constexpr int32_t kCancelLogining = 2008;

// SetUp points the stat store at loginstat.ini in the temporary app data before the app starts, so
// every counter written lands in the file Counters reads.
class UiCommandWndTest : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        CStatStore::First().SetFile(Utf8ToWide((m_appData.Path() / "loginstat.ini").string()));
        StartApp();
        m_window = m_app->UiCommandWindow();
        ASSERT_NE(m_window, nullptr);
    }

    void TearDown() override {
        // Resets the message box hooks so an observer that captures a test's locals by reference
        // does not outlive that test.
        SetMessageBoxObserver(nullptr);
        SetMessageBoxAnswer(std::nullopt);
        LoginFixture::TearDown();
    }

    // The command as the login window posts it, handled by the time this returns.
    void Handle(UINT command, WPARAM wParam = 0, LPARAM lParam = 0) {
        // Handle posts the command and then a WM_NULL marker. Because the queue is first in, first
        // out, seeing the marker means the command was dispatched before it.
        ASSERT_TRUE(PostMessageW(m_window, command, wParam, lParam));
        bool handled = false;
        ASSERT_TRUE(PostMessageW(m_window, WM_NULL, 0, 0));
        // The queue is first in, first out: the marker after the command is served after it.
        MSG message;
        // The loop ends when the marker has been dispatched, or when WaitForQueueInput reports
        // false. In that case handled stays false and the assert fails.
        while (!handled && WaitForQueueInput(5000)) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                // Messages for other windows are dispatched too, but only the marker posted to
                // m_window counts.
                handled = handled || (message.hwnd == m_window && message.message == WM_NULL);
                DispatchMessageW(&message);
            }
        }
        ASSERT_TRUE(handled);
    }

    // The counters of loginstat.ini that are not 0.
    std::map<int, int> Counters() const {
        // Reads keys s0 up to one below kReportedCounters from the SUM section. Missing and zero
        // values are left out, so comparing two maps compares only the counters that are set.
        std::map<int, int> counters;
        const std::u16string file = CStatStore::First().GetFile();
        for (int number = 0; number < CStatStore::kReportedCounters; ++number) {
            const std::u16string key = u"s" + Utf8ToWide(std::to_string(number));
            const UINT value = GetPrivateProfileIntW(u"SUM", key.c_str(), 0, file.c_str());
            if (value != 0) {
                counters[number] = static_cast<int>(value);
            }
        }
        return counters;
    }

    bool IsSaved(const std::u16string& zid) const {
        std::vector<LoginInfoRecord> saved;
        m_app->GetLoginInfoStore().LoadLoginInfos(saved);
        return std::any_of(saved.begin(), saved.end(),
                           [&](const LoginInfoRecord& record) { return record.orbZid == zid; });
    }

    HWND m_window = nullptr;
};

// Each case resets the third-account value to 1 and expects exactly one named counter to rise by
// one. A known partner login also sets the third account to 0. Partner id 600 counts nothing and
// leaves it at 1.
TEST_F(UiCommandWndTest, SlidesFindPasswordAndPartnerLoginsEachCountOnce) {
    Watchdog watchdog(std::chrono::seconds(60), "the counted commands");
    CLoginInfoStore& store = m_app->GetLoginInfoStore();
    struct Case {
        const char* what;
        UINT command;
        WPARAM wParam;
        bool carriesPicture;
        std::optional<int> counter;
        int thirdAccountAfter;
    };
    const Case cases[] = {
        {"slid to the registration page", Command::kSlidToEnrol, 0, true, Counter::kSlidToEnrol, 1},
        {"slid to the login page", Command::kSlidToLogin, 0, true, Counter::kSlidToLogin, 1},
        {"find password", Command::kFindPassword, 0, false, Counter::kFindPassword, 1},
        {"weibo", Command::kPartnerLogin, X::CLoginPage::kWeibo, false, Counter::kPartnerLogin, 0},
        {"renren", Command::kPartnerLogin, X::CLoginPage::kRenRen, false, Counter::kPartnerLogin,
         0},
        {"fetion", Command::kPartnerLogin, X::CLoginPage::kFetion, false, Counter::kPartnerLogin,
         0},
        {"no partner of that id", Command::kPartnerLogin, 600, false, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.SetThirdAccount(1);
        std::map<int, int> expected = Counters();
        if (c.counter) {
            ++expected[*c.counter];
        }
        // The picture path is the receiver's to free.
        const LPARAM picture =
            c.carriesPicture ? reinterpret_cast<LPARAM>(new std::u16string(u"/pictures/bg.png"))
                             : 0;
        Handle(c.command, c.wParam, picture);
        EXPECT_EQ(Counters(), expected);
        EXPECT_EQ(store.GetThirdAccount(), c.thirdAccountAfter);
    }
    // Checked after every case: none of the commands logged the account in here.
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedOut) << "a partner login starts in the "
                                                                   "browser, not here";
}

// A declined confirmation keeps the saved account and an accepted one deletes it. The observer
// records both asks. The first ask's text is checked for the display name taken from the request.
TEST_F(UiCommandWndTest, DeletingASavedAccountAsksFirstAndOnlyOkDeletesIt) {
    Watchdog watchdog(std::chrono::seconds(60), "deleting a saved account");
    LogIn();
    const LoginResultInfo account = Cache().GetLoginInfo();
    ASSERT_TRUE(IsSaved(account.orbZid));
    std::vector<std::pair<std::u16string, std::u16string>> asked;
    SetMessageBoxObserver([&](HWND, std::u16string_view text, std::u16string_view caption, UINT,
                              int) { asked.emplace_back(caption, text); });
    for (const MessageBoxAnswer answer : {MessageBoxAnswer::Decline, MessageBoxAnswer::Accept}) {
        SetMessageBoxAnswer(answer);
        // The request holds the account's user name, a display name, 1, the account's zid and a
        // null pointer, and it is handed over through LPARAM.
        auto* request = new X::DeleteAccountRequest{account.userName, u"显示的名字", 1,
                                                    account.orbZid, nullptr};
        Handle(Command::kDeleteAccount, 0, reinterpret_cast<LPARAM>(request));
        EXPECT_EQ(IsSaved(account.orbZid), answer == MessageBoxAnswer::Decline);
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, u"删除帐号");
    EXPECT_NE(asked[0].second.find(u"您确定要删除以下帐号吗?"), std::u16string::npos);
    EXPECT_NE(asked[0].second.find(u"显示的名字"), std::u16string::npos);
}

// Calling Login while logged in first runs a logout. The held code keeps that logout open while
// the cancel is handled. Freeing the code lets the logout end, after which the cancel event comes
// and no login end ever arrives.
TEST_F(UiCommandWndTest, ACancelWhileTheLogoutBeforeALoginRunsDropsTheLogin) {
    Watchdog watchdog(std::chrono::seconds(60), "cancelling a login");
    LogIn();
    ClearJournal();
    // A held logout code keeps the logout that comes first running while the cancel arrives.
    const int32_t code = Manager().AllocLogoutCodeImpl();
    LoginResultInfo record;
    record.userName = kEmail16;
    record.password = kPassword16;
    record.accountType = 1;
    Manager().Login(record, 0);
    Handle(Command::kCancelLogin);
    Manager().FreeLogoutCodeImpl(code);
    ASSERT_TRUE(PumpUntil([this] { return Heard(kCancelLogining); }));
    // Pumping another 300 ms gives a late login end the chance to appear before the test checks
    // that none did.
    Pump(std::chrono::milliseconds(300));
    const std::vector<int32_t> events = Events();
    // Only the first three events are compared. min keeps the slice inside a shorter journal, so a
    // missing event fails the comparison instead of reading past the end.
    EXPECT_EQ(
        std::vector<int32_t>(events.begin(), events.begin() + std::min<size_t>(3, events.size())),
        (std::vector<int32_t>{kLogoutBegin, kLogoutEnd, kCancelLogining}));
    EXPECT_FALSE(Heard(kLoginEnd));
    EXPECT_EQ(Cache().GetLoginStatus(), LoginStatus::LoggedOut);
}

}  // namespace
}  // namespace nimbo::test
