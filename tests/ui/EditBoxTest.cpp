#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/EditBox.h"

namespace {

using nimbo::InjectKey;
using nimbo::InjectText;

// A window with a user box and a password box, Tab going from one to the other, and the
// change notifications counted per box.
class EditBoxTest : public nimbo::test::HeadlessUiTest {
protected:
    void SetUp() override {
        HeadlessUiTest::SetUp();
        ASSERT_TRUE(m_window.Create(nullptr, {344, 144}));
        m_user = &m_window.Root().Add(std::make_unique<X::EditBox>("user"));
        m_user->SetPlacement(X::Placement::LeftTop(10, 10, 300, 36));
        m_user->SetCueText(u"邮箱 / 用户名");
        m_password = &m_window.Root().Add(std::make_unique<X::EditBox>("password"));
        m_password->SetPlacement(X::Placement::LeftTop(10, 60, 300, 36));
        m_password->SetPassword(true);
        m_user->SetNext(m_password);
        m_window.SetEventHandler([this](const X::Event& event) {
            if (event.kind == X::EventKind::TextChanged) {
                ++m_changes[event.source->Name()];
            }
        });
        m_window.Show();
        nimbo::test::Click(nimbo::test::CentreOf(m_window, *m_user));
    }

    void Chord(UINT modifier, UINT key) {
        InjectKey(modifier, true);
        InjectKey(key, true);
        InjectKey(key, false);
        InjectKey(modifier, false);
    }

    X::Window m_window{"EditWindow"};
    X::EditBox* m_user = nullptr;
    X::EditBox* m_password = nullptr;
    std::map<std::string, int> m_changes;
};

TEST_F(EditBoxTest, TypingBackspaceAndSelection) {
    ASSERT_EQ(m_window.FocusControl(), m_user);
    InjectText(u"cloud@orb");
    EXPECT_EQ(m_user->Text(), u"cloud@orb");
    EXPECT_EQ(m_changes["user"], 9);
    InjectKey(VK_BACK, true);
    EXPECT_EQ(m_user->Text(), u"cloud@or");
    // Shift+Left twice selects "or"; typing replaces the selection.
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_LEFT, true);
    InjectKey(VK_LEFT, true);
    InjectKey(VK_SHIFT, false);
    EXPECT_EQ(m_user->Model().SelectionStart(), 6u);
    EXPECT_EQ(m_user->Model().SelectionEnd(), 8u);
    InjectText(u"云");
    EXPECT_EQ(m_user->Text(), u"cloud@云");
    // Home and Delete; moving the caret changes nothing.
    const int before = m_changes["user"];
    InjectKey(VK_HOME, true);
    EXPECT_EQ(m_changes["user"], before);
    InjectKey(VK_DELETE, true);
    EXPECT_EQ(m_user->Text(), u"loud@云");
    EXPECT_EQ(m_changes["user"], before + 1);
    // Backspace at the start changes nothing and tells nobody.
    InjectKey(VK_BACK, true);
    EXPECT_EQ(m_changes["user"], before + 1);
}

TEST_F(EditBoxTest, ClipboardCopiesAndPastesButNeverAPassword) {
    InjectText(u"abc");
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(nimbo::GetClipboardText(), u"abc");
    InjectKey(VK_END, true);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(m_user->Text(), u"abcabc");
    InjectKey(VK_TAB, true);
    InjectText(u"secret");
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'C');
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(nimbo::GetClipboardText(), u"abc");
    EXPECT_EQ(m_password->Text(), u"secret");
}

TEST_F(EditBoxTest, PasswordDotsCueTextAndTabOrder) {
    // The cue text shows while a box is empty, with the focus or without, until typing starts.
    ASSERT_EQ(m_window.FocusControl(), m_user);
    EXPECT_EQ(m_user->ShownText(), u"邮箱 / 用户名");
    EXPECT_EQ(m_password->ShownText(), u"");
    InjectKey(VK_TAB, true);
    EXPECT_EQ(m_window.FocusControl(), m_password);
    EXPECT_EQ(m_user->ShownText(), u"邮箱 / 用户名");
    InjectText(u"pa😀s");
    EXPECT_EQ(m_password->Text(), u"pa😀s");
    // One dot per character: the emoji is two UTF-16 units (two typed units) and one dot.
    EXPECT_EQ(m_password->ShownText(), u"●●●●");
    EXPECT_EQ(m_changes["password"], 5);
    // The password box names no next box: Tab goes on in tree order, back to the user box.
    InjectKey(VK_TAB, true);
    EXPECT_EQ(m_window.FocusControl(), m_user);
    // A disabled box is skipped.
    m_password->SetEnabled(false);
    InjectKey(VK_TAB, true);
    EXPECT_EQ(m_window.FocusControl(), m_user);
}

}  // namespace
