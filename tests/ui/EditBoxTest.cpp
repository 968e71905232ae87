#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "UiTestSupport.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/EditBox.h"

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

namespace caret {

// The pixels of the window as painted now.
std::vector<uint32_t> Paint(X::Window& window, X::Size size) {
    X::Canvas canvas(size);
    window.PaintInto(canvas);
    const uint32_t* pixels = canvas.Pixels();
    const int perRow = canvas.Stride() / 4;
    std::vector<uint32_t> copy;
    for (int y = 0; y < size.height; ++y) {
        copy.insert(copy.end(), pixels + y * perRow, pixels + y * perRow + size.width);
    }
    return copy;
}

// Whether a column holds only the colour of the pixel above the rows, in those rows.
bool Blank(const std::vector<uint32_t>& pixels, int width, int column, int firstRow, int lastRow) {
    const uint32_t background = pixels[(firstRow - 1) * width + column];
    for (int y = firstRow; y <= lastRow; ++y) {
        if (pixels[y * width + column] != background) {
            return false;
        }
    }
    return true;
}

}  // namespace caret

// The columns and rows in which two pictures of the window differ, within an area.
struct Difference {
    int first = 0;
    int last = -1;
    int top = 0;
    int bottom = -1;
};

Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width,
                   const X::Rect& area) {
    Difference found{area.Right(), -1, area.Bottom(), -1};
    for (int y = area.y; y < area.Bottom(); ++y) {
        for (int x = area.x; x < area.Right(); ++x) {
            if (a[y * width + x] != b[y * width + x]) {
                found.first = std::min(found.first, x);
                found.last = std::max(found.last, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
            }
        }
    }
    return found;
}

TEST_F(EditBoxTest, TheCaretKeepsABlankColumnFromTheTextAtItsEndsAndFromTheCue) {
    const X::Size size{344, 144};
    // Inside the user box, clear of its frame and focus ring.
    const X::Rect inside{16, 16, 284, 24};
    m_user->SetText(u"cloud@orb.example");
    m_window.SetFocusControl(m_user);
    InjectKey(VK_END, true);
    const std::vector<uint32_t> atEnd = caret::Paint(m_window, size);
    InjectKey(VK_HOME, true);
    const std::vector<uint32_t> atStart = caret::Paint(m_window, size);
    const Difference carets = Compare(atEnd, atStart, size.width, inside);
    ASSERT_LT(carets.first, carets.last);
    EXPECT_TRUE(caret::Blank(atEnd, size.width, carets.last - 1, carets.top, carets.bottom))
        << "the caret after the last glyph touches it";
    EXPECT_TRUE(caret::Blank(atStart, size.width, carets.first + 1, carets.top, carets.bottom))
        << "the caret before the first glyph touches it";

    // An empty focused box: the caret is the only thing drawn without the cue, the cue's glyphs
    // are what the cue adds.
    m_user->SetText({});
    const std::vector<uint32_t> withCue = caret::Paint(m_window, size);
    m_user->SetCueText({});
    const std::vector<uint32_t> bare = caret::Paint(m_window, size);
    const Difference cue = Compare(withCue, bare, size.width, inside);
    ASSERT_LE(cue.first, cue.last);
    int caretColumn = -1;
    for (int x = inside.x; x < inside.Right() && caretColumn < 0; ++x) {
        if (bare[(inside.y + inside.height / 2) * size.width + x] !=
            bare[inside.y * size.width + x]) {
            caretColumn = x;
        }
    }
    ASSERT_GE(caretColumn, 0);
    EXPECT_LT(caretColumn + 1, cue.first) << "the caret touches the cue text";
}
