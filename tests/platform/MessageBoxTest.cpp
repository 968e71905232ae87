/*
 * Tests the process-wide message-box hooks. The first is the answer policy, which is set in code
 * or, when unset, read from the NIMBO_MESSAGEBOX_ANSWER environment variable. The second is a
 * presenter that answers first, and the third is an observer that sees each box with the answer it
 * got. SetUp installs an observer that records into m_seen, and TearDown clears observer,
 * presenter and policy, because these hooks are global state shared by every test. Argument checks
 * run before any hook, so a bad owner or button set fails with a last-error code and is never
 * observed.
 */
#include "nimbo/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "ScopedEnvironment.h"
#include "Watchdog.h"
#include "nimbo/System.h"

namespace {

// One observed box: the arguments MessageBoxW received plus the result it returned.
struct SeenBox {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
    int answer;
};

// Records every box; leaves the process's policy, presenter and observer as it found them.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        nimbo::SetMessageBoxObserver([this](HWND owner, std::u16string_view text,
                                            std::u16string_view caption, UINT type, int answer) {
            // The views are turned into owned strings so the record does not depend on the
            // caller's buffers after the call returns.
            m_seen.push_back({owner, std::u16string(text), std::u16string(caption), type, answer});
        });
    }
    // Clearing every hook leaves no policy set, which the environment-variable test relies on.
    void TearDown() override {
        nimbo::SetMessageBoxObserver({});
        nimbo::SetMessageBoxPresenter({});
        nimbo::SetMessageBoxAnswer(std::nullopt);
    }

    std::vector<SeenBox> m_seen;
};

TEST_F(MessageBoxTest, ThePolicyPicksTheAcceptingOrDecliningButtonOfEachSet) {
    using nimbo::MessageBoxAnswer;
    struct Case {
        UINT type;
        MessageBoxAnswer answer;
        int expected;
    };
    // Decline picks the declining button of each set: IDNO for yes/no, IDCANCEL for OK/cancel,
    // IDABORT for abort/retry/ignore, and IDOK when OK is the only button. With MB_DEFBUTTON3 on
    // yes/no/cancel, Decline still gives IDNO, so the default button has no say. Icons change
    // nothing.
    const Case cases[] = {
        {MB_YESNO | MB_ICONINFORMATION, MessageBoxAnswer::Decline, IDNO},
        {MB_YESNO | MB_ICONINFORMATION, MessageBoxAnswer::Accept, IDYES},
        {MB_OKCANCEL | MB_ICONWARNING, MessageBoxAnswer::Decline, IDCANCEL},
        {MB_OKCANCEL, MessageBoxAnswer::Accept, IDOK},
        {MB_OK | MB_ICONERROR, MessageBoxAnswer::Decline, IDOK},
        {MB_OK, MessageBoxAnswer::Accept, IDOK},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, MessageBoxAnswer::Decline, IDNO},
        {MB_RETRYCANCEL, MessageBoxAnswer::Accept, IDRETRY},
        {MB_ABORTRETRYIGNORE, MessageBoxAnswer::Decline, IDABORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        nimbo::SetMessageBoxAnswer(c.answer);
        EXPECT_EQ(nimbo::GetMessageBoxAnswer(), c.answer);
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.expected);
    }
}

TEST_F(MessageBoxTest, WithoutASetPolicyTheEnvironmentDecidesAndDeclinesByDefault) {
    struct Case {
        const char* value;
        int expected;
    };
    // Only "yes" and "OK" accept. "yes " with a trailing blank declines, so the value is not
    // trimmed. An unset, empty or unknown value declines.
    const Case cases[] = {
        {nullptr, IDNO},  {"yes", IDYES}, {"OK", IDYES},   {"no", IDNO},
        {"Cancel", IDNO}, {"", IDNO},     {"maybe", IDNO}, {"yes ", IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        nimbo::test::ScopedEnvironment variable("NIMBO_MESSAGEBOX_ANSWER", c.value);
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", MB_YESNO), c.expected);
    }
    // A policy set in code outranks the environment: the variable says yes, the policy declines,
    // and the answer is IDNO.
    nimbo::test::ScopedEnvironment variable("NIMBO_MESSAGEBOX_ANSWER", "yes");
    nimbo::SetMessageBoxAnswer(nimbo::MessageBoxAnswer::Decline);
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", MB_YESNO), IDNO);
}

TEST_F(MessageBoxTest, TheObserverSeesEveryBoxWithItsAnswer) {
    const nimbo::test::MessageHandler handler = [](HWND, UINT, WPARAM, LPARAM) {
        return std::optional<LRESULT>();
    };
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "message box on a thread of its own");
    nimbo::test::RunOnFreshThread([&] {
        HWND owner = nimbo::test::CreateHandlerWindow(&handler);
        ASSERT_NE(owner, nullptr);
        nimbo::SetMessageBoxAnswer(nimbo::MessageBoxAnswer::Accept);
        // A CR LF line break and non-ASCII characters in text and caption must reach the observer
        // unchanged.
        const std::u16string text = u"第一行\r\n第二行";
        EXPECT_EQ(MessageBoxW(owner, text.c_str(), u"提示", MB_YESNO | MB_ICONINFORMATION), IDYES);
        // A null text and caption are recorded as an empty text and the caption "Error".
        EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
        ASSERT_EQ(m_seen.size(), 2u);
        // The owner recorded is the window that was passed in, not a substitute.
        EXPECT_EQ(m_seen[0].owner, owner);
        EXPECT_EQ(m_seen[0].text, text);
        EXPECT_EQ(m_seen[0].caption, u"提示");
        EXPECT_EQ(m_seen[0].type, MB_YESNO | MB_ICONINFORMATION);
        EXPECT_EQ(m_seen[0].answer, IDYES);
        EXPECT_EQ(m_seen[1].text, u"");
        EXPECT_EQ(m_seen[1].caption, u"Error");
        DestroyWindow(owner);
    });
}

TEST_F(MessageBoxTest, APresenterAnswersFirstAndThePolicyStandsInWhenItCannotShow) {
    nimbo::SetMessageBoxAnswer(nimbo::MessageBoxAnswer::Decline);
    int presenterAnswer = IDYES;
    // The presenter's result is read on each call through the captured reference, so changing
    // presenterAnswer changes the next box.
    nimbo::SetMessageBoxPresenter(
        [&](HWND, std::u16string_view, std::u16string_view, UINT) { return presenterAnswer; });
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDYES);
    // A presenter result of 0 means it could not show the box, so the Decline policy answers IDNO.
    presenterAnswer = 0;
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDNO);
    // The observer sees the final answer in both cases, whichever of presenter or policy gave it.
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].answer, IDYES);
    EXPECT_EQ(m_seen[1].answer, IDNO);
}

TEST_F(MessageBoxTest, FailsWithoutAskingForABadOwnerOrButtonSet) {
    struct Case {
        HWND owner;
        UINT type;
        DWORD error;
    };
    // The cases are a handle that names no window, a button-set value the box rejects, and every
    // type-mask bit set together with an icon.
    const Case cases[] = {
        {reinterpret_cast<HWND>(static_cast<intptr_t>(0x7fff0001)), MB_YESNO,
         ERROR_INVALID_WINDOW_HANDLE},
        {nullptr, 0x7, ERROR_INVALID_PARAMETER},
        {nullptr, MB_TYPEMASK | MB_ICONINFORMATION, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Clearing the error first proves that the failing call itself set the code.
        SetLastError(0);
        EXPECT_EQ(MessageBoxW(c.owner, u"t", u"c", c.type), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A call rejected by the argument checks never reaches the observer.
    EXPECT_TRUE(m_seen.empty());
}

}  // namespace
