// The login window on the headless display with a fake flow: filling, placeholder, checks,
// submits, the login manager's answers, cancel, counters (the opening ones through a modal run),
// the second show request, the focus of the first second, the shake and the registration page's
// completion list.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "FakeLoginFlow.h"
#include "UiTestSupport.h"
#include "ui/toolkit/CheckBox.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Link.h"
#include "ui/toolkit/PopupMenu.h"
#include "ui/toolkit/Shake.h"
#include "ui/toolkit/TimerService.h"
#include "ui/windows/EnrolPage.h"
#include "ui/windows/LoginPage.h"
#include "ui/windows/LoginWnd.h"
#include "ui/windows/UiCommands.h"

namespace {

using nimbo::test::CentreOf;
using nimbo::test::Click;
using nimbo::test::FakeLoginFlow;
using nimbo::test::HeadlessUiTest;
using X::CLoginPage;
using X::CLoginWnd;
using X::ShowRequest;
namespace Counter = X::UsageCounter;

// Builds a stored record of account type 1. A nonzero savePassword makes the login page show
// kPlaceholder in the password box instead of leaving it empty.
LoginInfoRecord Saved(std::u16string name, std::u16string zid, int savePassword) {
    LoginInfoRecord record;
    record.userName = std::move(name);
    record.orbZid = std::move(zid);
    record.accountType = 1;
    record.isSavePass = savePassword;
    return record;
}

// Looped tests assign a fresh FakeLoginFlow at the start of each case. This way recorded logins,
// commands and both counter maps hold only that case's calls.
class LoginWndTest : public HeadlessUiTest {
protected:
    // A failed Build is a non-fatal expectation, and the window is still returned. Windows opened
    // this way count no opening counter, unlike the static CLoginWnd::Open.
    std::unique_ptr<CLoginWnd> Open(ShowRequest request = {}) {
        auto window = std::make_unique<CLoginWnd>(m_flow, request);
        EXPECT_TRUE(window->Build());
        window->Show();
        return window;
    }
    // Types text at the end of a box, as a user who clicked into it would.
    void TypeAtEnd(CLoginWnd& window, X::EditBox& box, const std::u16string& text) {
        window.SetFocusControl(&box);
        nimbo::InjectKey(VK_END, true);
        nimbo::InjectKey(VK_END, false);
        nimbo::InjectText(text);
    }
    void Press(UINT key) {
        nimbo::InjectKey(key, true);
        nimbo::InjectKey(key, false);
    }
    // A filled-in login page submitted with Enter.
    void SubmitLogin(CLoginWnd& window) {
        // Texts are set directly, then the password box takes the focus so Enter reaches the
        // page's submit. Callers then expect one login request and a busy page.
        window.LoginPage().AccountBox().SetText(u"reader@x.cn");
        window.LoginPage().PasswordBox().SetText(u"secret7");
        window.SetFocusControl(&window.LoginPage().PasswordBox());
        Press(VK_RETURN);
    }

    FakeLoginFlow m_flow;
};

TEST_F(LoginWndTest, ARememberedPasswordShowsThePlaceholderUntilTheAccountChanges) {
    // The later record, the remembered one, is filled in.
    m_flow.saved = {Saved(u"plain@x.cn", u"11", 0), Saved(u"keep@x.cn", u"12", 1)};
    auto window = Open();
    CLoginPage& page = window->LoginPage();
    EXPECT_EQ(page.AccountBox().Text(), u"keep@x.cn");
    EXPECT_EQ(page.PasswordBox().Text(), CLoginPage::kPlaceholder);
    EXPECT_EQ(page.PasswordBox().TextColor(), CLoginPage::kPlaceholderColor);

    // Changing the account drops the placeholder, and Backspace back to the remembered name
    // restores it, so the placeholder follows the account text.
    TypeAtEnd(*window, page.AccountBox(), u"x");
    EXPECT_EQ(page.PasswordBox().Text(), u"");
    Press(VK_BACK);
    EXPECT_EQ(page.AccountBox().Text(), u"keep@x.cn");
    EXPECT_EQ(page.PasswordBox().Text(), CLoginPage::kPlaceholder);

    // The placeholder passes the check and stands for the saved cookies.
    Press(VK_RETURN);
    // The request carries the record's zid, type and save flag with an empty password, and names
    // the window's handle as its requester.
    ASSERT_EQ(m_flow.logins.size(), 1u);
    EXPECT_EQ(m_flow.logins[0].userName, u"keep@x.cn");
    EXPECT_EQ(m_flow.logins[0].orbZid, u"12");
    EXPECT_EQ(m_flow.logins[0].password, u"");
    EXPECT_EQ(m_flow.logins[0].accountType, 1);
    EXPECT_EQ(m_flow.logins[0].isSavePass, 1);
    EXPECT_EQ(m_flow.requesters[0], reinterpret_cast<intptr_t>(window->Handle()));
    EXPECT_TRUE(page.IsBusy());
}

TEST_F(LoginWndTest, FailedChecksSendNothingAndShake) {
    // This record is not remembered, so the password box starts empty and Enter fails the password
    // check.
    m_flow.saved = {Saved(u"plain@x.cn", u"11", 0)};
    auto window = Open();
    CLoginPage& page = window->LoginPage();
    EXPECT_EQ(page.PasswordBox().Text(), u"");
    Press(VK_RETURN);
    EXPECT_EQ(page.ErrorText(), u"密码不能为空");
    EXPECT_TRUE(window->GetShake().IsRunning());
    // Each shake is stopped before the next submit; a running shake keeps the window disabled (see
    // the shake test).
    window->GetShake().Stop();
    // Blanks and a tab alone count as an empty account; the trimming serves the check only.
    page.AccountBox().SetText(u" \t ");
    page.PasswordBox().SetText(u"pw");
    page.Submit();
    EXPECT_EQ(page.ErrorText(), u"帐号不能为空");
    window->GetShake().Stop();
    EXPECT_TRUE(m_flow.logins.empty());
    // Blanks inside an account reach the login manager as typed.
    page.AccountBox().SetText(u" a b ");
    page.PasswordBox().SetText(u"pw");
    page.Submit();
    ASSERT_EQ(m_flow.logins.size(), 1u);
    // Leading and trailing blanks are kept as well.
    EXPECT_EQ(m_flow.logins[0].userName, u" a b ");
    EXPECT_EQ(page.ErrorText(), u"");
}

TEST_F(LoginWndTest, AFailedLoginShowsItsTextAndFocusesThePasswordFor1And4) {
    struct Case {
        int error;
        bool focusesPassword;
        bool shakes;
    };
    for (const Case c : {Case{1, true, true}, Case{4, true, true}, Case{5009, false, true},
                         Case{10000, false, false}}) {
        SCOPED_TRACE(c.error);
        m_flow = FakeLoginFlow();
        auto window = Open();
        uint64_t now = 5000;
        // The shake reads this clock, so it moves on only when now does.
        window->GetShake().SetClock([&] { return now; });
        SubmitLogin(*window);
        ASSERT_TRUE(window->LoginPage().IsBusy());
        m_flow.RaiseLoginEnd(c.error);
        CLoginPage& page = window->LoginPage();
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(page.ErrorText(), m_flow.ErrorText(c.error));
        EXPECT_EQ(window->GetShake().IsRunning(), c.shakes);
        // Advancing the clock by kDurationMs and stepping ends any running shake, so focus is read
        // after the shake.
        now += X::CShake::kDurationMs;
        window->GetShake().Step();
        EXPECT_EQ(window->FocusControl() == &page.PasswordBox(), c.focusesPassword);
        // Every code, 10000 included, counts one failure in a fresh flow and leaves the window
        // shown.
        EXPECT_EQ(m_flow.first[Counter::kFailed], 1);
        EXPECT_TRUE(window->IsShown());
    }
}

TEST_F(LoginWndTest, TheCancelLinkSendsOneCancelPerAttempt) {
    auto window = Open();
    SubmitLogin(*window);
    auto* cancel = window->Get<X::Link>("cancel");
    ASSERT_TRUE(cancel->IsVisible());
    // The second click, made after a cancel was already sent, posts nothing.
    Click(CentreOf(*window, *cancel));
    Click(CentreOf(*window, *cancel));
    EXPECT_EQ(m_flow.CountOf(X::UiCommand::kCancelLogin), 1u);
    // The flow's answer ends the busy state and swaps cancel back for findPassword. A new attempt
    // then allows one more cancel.
    m_flow.RaiseCancelLogining();
    EXPECT_FALSE(window->LoginPage().IsBusy());
    EXPECT_FALSE(cancel->IsVisible());
    EXPECT_TRUE(window->Get<X::Link>("findPassword")->IsVisible());
    SubmitLogin(*window);
    Click(CentreOf(*window, *cancel));
    EXPECT_EQ(m_flow.CountOf(X::UiCommand::kCancelLogin), 2u);
}

// Each case compares the whole first and second maps, so any counter it does not list makes it
// fail. No opening counter appears, since the fixture's Open does not count one.
TEST_F(LoginWndTest, EachCounterOnceAtItsMoment) {
    struct Case {
        const char* what;
        ShowRequest request;
        std::function<void(CLoginWnd&, FakeLoginFlow&)> act;
        std::map<int, int> first;
        std::map<int, int> second;
    };
    ShowRequest switching;
    switching.switchAccount = true;
    ShowRequest promotion;
    promotion.type = ShowRequest::kEnrolPromotion;
    promotion.promotion = true;
    ShowRequest badge;
    badge.fromAccountButton = true;
    badge.withBadge = true;
    const auto succeed = [this](CLoginWnd& w, FakeLoginFlow& f) {
        SubmitLogin(w);
        f.RaiseLoginEnd(0);
    };
    const auto closeButton = [](CLoginWnd& w, FakeLoginFlow&) {
        Click(CentreOf(w, *w.FindShown("close")));
    };
    const Case cases[] = {
        {"login", {}, succeed, {{Counter::kLoggedIn, 1}}, {}},
        {"switched login", switching, succeed, {{Counter::kSwitched, 1}}, {}},
        {"login from the badge",
         badge,
         succeed,
         {{Counter::kLoggedIn, 1}, {Counter::kLoggedInWithBadge, 1}},
         {}},
        {"failed login",
         {},
         [this](CLoginWnd& w, FakeLoginFlow& f) {
             SubmitLogin(w);
             f.RaiseLoginEnd(5009);
         },
         {{Counter::kFailed, 1}},
         {}},
        {"closed on the login page", {}, closeButton, {{Counter::kClosedLogin, 1}}, {}},
        {"closed with the switch flag", switching, closeButton, {{Counter::kClosedSwitch, 1}}, {}},
        {"closed on the promotion",
         promotion,
         closeButton,
         {{Counter::kClosedEnrol, 1}},
         {{Counter::kPromotionClosed, 1}}},
        {"registered and logged in with the promotion",
         promotion,
         [](CLoginWnd&, FakeLoginFlow& f) {
             // Registration succeeds and a login end follows. The registration counts in first,
             // and the promotion's counter counts in second.
             f.RaiseEnrolEnd(0);
             f.RaiseLoginEnd(0, 3);
         },
         {{Counter::kEnrolled, 1}},
         {{Counter::kPromotionEnrolLogin, 1}}},
        {"failed registration",
         promotion,
         [](CLoginWnd&, FakeLoginFlow& f) { f.RaiseEnrolEnd(5003); },
         {{Counter::kFailed, 1}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_flow = FakeLoginFlow();
        auto window = Open(c.request);
        c.act(*window, m_flow);
        // A failed case leaves a shake running; it is stopped before the window is destroyed.
        window->GetShake().Stop();
        EXPECT_EQ(m_flow.first, c.first);
        EXPECT_EQ(m_flow.second, c.second);
    }
}

// The static Open runs the window modally and returns only once it closes, so the counters are
// sampled by a timer inside that loop.
TEST_F(LoginWndTest, OpeningCountsOnceAsTheWindowRunsAndASecondRequestCountsNothing) {
    struct Case {
        const char* what;
        int type;
        bool switching;
        std::map<int, int> counted;
    };
    // With switchAccount, both page types count kOpenedSwitch instead of their own counter; the
    // promotion counts none.
    const Case cases[] = {
        {"login page", ShowRequest::kLoginPage, false, {{Counter::kOpenedLogin, 1}}},
        {"registration page", ShowRequest::kEnrolPage, false, {{Counter::kOpenedEnrol, 1}}},
        {"switching on the login page",
         ShowRequest::kLoginPage,
         true,
         {{Counter::kOpenedSwitch, 1}}},
        {"switching on the registration page",
         ShowRequest::kEnrolPage,
         true,
         {{Counter::kOpenedSwitch, 1}}},
        {"the promotion", ShowRequest::kEnrolPromotion, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_flow = FakeLoginFlow();
        ShowRequest request;
        request.type = c.type;
        request.switchAccount = c.switching;
        request.promotion = c.type == ShowRequest::kEnrolPromotion;
        std::optional<std::map<int, int>> whileOpen;
        int secondAnswer = 0;
        // Runs inside the modal loop once the window shows.
        const int timer = X::gl::Timers().SetTimer(10, [&] {
            CLoginWnd* open = CLoginWnd::Current();
            // Ticks before the window is current and shown, or after the snapshot, do nothing, so
            // the body runs once.
            if (whileOpen || open == nullptr || !open->IsShown()) {
                return;
            }
            whileOpen = m_flow.first;
            // The second request returns kResultCancel at once and adds no counter. Closing the
            // window then ends the modal loop.
            secondAnswer = CLoginWnd::Open(m_flow, request);
            open->Close(false, false);
        });
        // SetTimer returns 0 when no timer was set.
        ASSERT_NE(timer, 0);
        EXPECT_EQ(CLoginWnd::Open(m_flow, request), X::Window::kResultCancel);
        // The callback captures this iteration's locals by reference, so the timer is killed
        // before they go out of scope.
        X::gl::Timers().KillTimer(timer);
        ASSERT_TRUE(whileOpen.has_value());
        EXPECT_EQ(*whileOpen, c.counted);
        EXPECT_EQ(secondAnswer, X::Window::kResultCancel);
        EXPECT_EQ(m_flow.first, c.counted);
        EXPECT_TRUE(m_flow.second.empty());
        EXPECT_EQ(CLoginWnd::Current(), nullptr);
    }
}

TEST_F(LoginWndTest, EarlyFocusesPutTheKeyboardIntoABoxWhileThePointerIsAway) {
    struct Case {
        const char* what;
        std::vector<LoginInfoRecord> saved;
        bool pointerOver;
        std::string focused;
    };
    const Case cases[] = {
        {"an account without its password", {Saved(u"plain@x.cn", u"11", 0)}, false, "password"},
        {"nothing saved", {}, false, "account"},
        {"a remembered password", {Saved(u"keep@x.cn", u"12", 1)}, false, "account"},
        {"the pointer over the window", {Saved(u"plain@x.cn", u"11", 0)}, true, ""},
    };
    const auto focusName = [](const CLoginWnd& window) {
        return window.FocusControl() != nullptr ? window.FocusControl()->Name() : std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_flow = FakeLoginFlow();
        m_flow.saved = c.saved;
        // The window is built directly so the page's clock and the pointer are set before Show.
        CLoginWnd window(m_flow, {});
        ASSERT_TRUE(window.Build());
        uint64_t now = 7000;
        // The page times its first-second focus from this clock, starting at 7000.
        window.LoginPage().SetClock([&] { return now; });
        const X::Rect rect = window.ScreenRect();
        // The pointer lies 5 pixels above and left of the window, or 40 pixels inside it.
        nimbo::InjectPointer(WM_MOUSEMOVE, c.pointerOver ? POINT{rect.x + 40, rect.y + 40}
                                                         : POINT{rect.x - 5, rect.y - 5});
        window.Show();
        EXPECT_EQ(focusName(window), c.focused);
        // The window gets the focus again, 999 ms and then 1000 ms after the first time.
        for (const uint64_t after : {999u, 1000u}) {
            // Clearing both the control focus and the system focus makes SetFocus on the handle a
            // fresh focus gain at the new time.
            window.SetFocusControl(nullptr);
            SetFocus(nullptr);
            now = 7000 + after;
            SetFocus(window.Handle());
            // Before kFirstFocusMs from the first focus, the same box is focused again; after
            // that, none is.
            EXPECT_EQ(focusName(window), after < CLoginPage::kFirstFocusMs ? c.focused : "")
                << after;
        }
    }
}

TEST_F(LoginWndTest, ASecondShowRequestSwitchesThePageOfTheOpenWindow) {
    auto window = Open();
    ASSERT_TRUE(window->ShowsLoginPage());
    ShowRequest enrol;
    enrol.type = ShowRequest::kEnrolPage;
    // The open window stays current and switches to the registration page, counting nothing; only
    // that page's controls are found.
    EXPECT_EQ(CLoginWnd::Open(m_flow, enrol), X::Window::kResultCancel);
    EXPECT_EQ(CLoginWnd::Current(), window.get());
    EXPECT_FALSE(window->ShowsLoginPage());
    EXPECT_TRUE(m_flow.first.empty());
    EXPECT_EQ(window->FindShown("email"), &window->EnrolPage().EmailBox());
    EXPECT_EQ(window->FindShown("account"), nullptr);
}

TEST_F(LoginWndTest, TheSwitchStripSlidesToTheOtherPageAndPostsItsCommand) {
    auto window = Open();
    // The click posts kSlidToEnrol. The page changes over later messages, so the test pumps until
    // the flag flips and the login page's controls are gone.
    Click(CentreOf(*window, *window->FindShown("switchStrip")));
    EXPECT_EQ(m_flow.CountOf(X::UiCommand::kSlidToEnrol), 1u);
    ASSERT_TRUE(nimbo::test::PumpUntil([&] { return !window->ShowsLoginPage(); }));
    ASSERT_TRUE(nimbo::test::PumpUntil([&] { return window->FindShown("account") == nullptr; }));
    Click(CentreOf(*window, *window->FindShown("switchStrip")));
    EXPECT_EQ(m_flow.CountOf(X::UiCommand::kSlidToLogin), 1u);
    ASSERT_TRUE(nimbo::test::PumpUntil([&] { return window->ShowsLoginPage(); }));
    // No slide while a login runs.
    SubmitLogin(*window);
    Click(CentreOf(*window, *window->FindShown("switchStrip")));
    EXPECT_EQ(m_flow.CountOf(X::UiCommand::kSlidToEnrol), 1u);
}

TEST_F(LoginWndTest, TheShakeCirclesFor600MsOnItsClockAndComesBack) {
    // The offset walks a circle of radius 3, a quarter turn every 30 ms: up, right, down, left.
    EXPECT_EQ(X::CShake::Offset(0), (X::Point{0, -3}));
    EXPECT_EQ(X::CShake::Offset(30), (X::Point{3, 0}));
    EXPECT_EQ(X::CShake::Offset(60), (X::Point{0, 3}));
    EXPECT_EQ(X::CShake::Offset(90), (X::Point{-3, 0}));
    auto window = Open();
    const X::Rect place = window->ScreenRect();
    uint64_t now = 1000;
    X::CShake& shake = window->GetShake();
    shake.SetClock([&] { return now; });
    int ended = 0;
    // Start disables the window and takes a callback for the shake's end.
    shake.Start([&] { ++ended; });
    EXPECT_FALSE(IsWindowEnabled(window->Handle()));
    // Through 599 ms, the window sits at its starting place plus the offset for the elapsed time.
    for (uint64_t elapsed : {10u, 250u, 599u}) {
        now = 1000 + elapsed;
        shake.Step();
        const X::Point offset = X::CShake::Offset(elapsed);
        EXPECT_EQ(window->ScreenRect(), place.Offset(offset.x, offset.y)) << elapsed;
        EXPECT_TRUE(shake.IsRunning());
    }
    // At 600 ms the shake stops, puts the window back, enables it and calls the callback once.
    now = 1600;
    shake.Step();
    EXPECT_FALSE(shake.IsRunning());
    EXPECT_EQ(window->ScreenRect(), place);
    EXPECT_TRUE(IsWindowEnabled(window->Handle()));
    EXPECT_EQ(ended, 1);
}

TEST_F(LoginWndTest, TheCompletionListFollowsTheEmailAndWrapsWithUpAndDown) {
    ShowRequest request;
    request.type = ShowRequest::kEnrolPage;
    auto window = Open(request);
    X::CEnrolPage& page = window->EnrolPage();
    ASSERT_EQ(window->FocusControl(), &page.EmailBox());
    page.EmailBox().SetText(u"name@");
    // The text name@ offers 8 entries, with the first selected.
    page.UpdateSuggestions();
    ASSERT_TRUE(page.ShowsSuggestions());
    EXPECT_EQ(page.Suggestions().size(), 8u);
    EXPECT_EQ(page.SelectedSuggestion(), 0);
    // Up from 0 wraps to 7; two Downs then go 7, 0, 1.
    Press(VK_UP);
    EXPECT_EQ(page.SelectedSuggestion(), 7);
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(page.SelectedSuggestion(), 1);
    const std::u16string chosen = page.Suggestions()[1];
    // Enter takes the selected entry into the box, closes the list and submits nothing.
    Press(VK_RETURN);
    EXPECT_EQ(page.EmailBox().Text(), chosen);
    EXPECT_FALSE(page.ShowsSuggestions());
    EXPECT_TRUE(m_flow.enrolments.empty());
    // The taken text is not offered again; a complete domain offers nothing.
    page.UpdateSuggestions();
    EXPECT_FALSE(page.ShowsSuggestions());
    page.EmailBox().SetText(u"name@q");
    page.UpdateSuggestions();
    EXPECT_EQ(page.Suggestions(), std::vector<std::u16string>{u"name@qq.com"});
    page.EmailBox().SetText(u"name@qq.com");
    page.UpdateSuggestions();
    EXPECT_FALSE(page.ShowsSuggestions());
}

TEST_F(LoginWndTest, TheRegistrationSendsTheTextsAsTypedAndShowsTheServersAnswer) {
    ShowRequest request;
    request.type = ShowRequest::kEnrolPage;
    auto window = Open(request);
    X::CEnrolPage& page = window->EnrolPage();
    // The email holds blanks and no password is set, so the password check fails first.
    page.EmailBox().SetText(u"a b c d e");
    page.Submit();
    EXPECT_EQ(page.ErrorText(), u"密码不能为空");
    window->GetShake().Stop();
    // The password and confirm boxes are found among the shown controls by name.
    auto* password = dynamic_cast<X::EditBox*>(window->FindShown("password"));
    auto* confirm = dynamic_cast<X::EditBox*>(window->FindShown("confirm"));
    ASSERT_NE(password, nullptr);
    ASSERT_NE(confirm, nullptr);
    password->SetText(u"secret7");
    confirm->SetText(u"secret7");
    page.Submit();
    ASSERT_EQ(m_flow.enrolments.size(), 1u);
    // Both texts reach the flow unchanged.
    EXPECT_EQ(m_flow.enrolments[0].first, u"a b c d e");
    EXPECT_EQ(m_flow.enrolments[0].second, u"secret7");
    EXPECT_TRUE(page.IsBusy());
    // Result 10000 ends the busy state with no error text and no shake; 5003 below shows its text
    // and shakes.
    m_flow.RaiseEnrolEnd(10000);
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.ErrorText(), u"");
    EXPECT_FALSE(window->GetShake().IsRunning());
    page.Submit();
    m_flow.RaiseEnrolEnd(5003);
    EXPECT_EQ(page.ErrorText(), m_flow.ErrorText(5003));
    EXPECT_TRUE(window->GetShake().IsRunning());
}

}  // namespace
