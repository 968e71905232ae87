/*
 * Exercises toolkit windows on the headless display: per-pixel alpha painting and button clicks in
 * the demo window, empty controls for unknown names and picture ids, dragging, modal message
 * boxes, the instance slot, and the message-box policy without a display. Input is injected
 * through nimbo::InjectPointer, posted keys or a thread timer. Results are read back from window
 * pixels, control state, focus and return codes. Every test but the last gets the display and gl
 * from HeadlessUiTest; the last starts gl with no display at all.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "nimbo/MessageBox.h"
#include "ui/gallery/DemoWindow.h"
#include "ui/toolkit/InstanceSlot.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/MessageBoxWnd.h"
#include "ui/toolkit/PictureBox.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"

namespace {

using nimbo::test::CentreOf;
using nimbo::test::Click;
using nimbo::test::HeadlessUiTest;

// Rows are stored one after another, so (x, y) is index y * width + x; for example (200, 10) in a
// 400-wide window is 4200. at() throws rather than reading past the end.
uint32_t PixelAt(HWND hwnd, int x, int y) {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    BYTE alpha = 0;
    EXPECT_TRUE(nimbo::GetWindowPixels(hwnd, pixels, width, height, alpha));
    return pixels.at(static_cast<size_t>(y) * width + x);
}

TEST_F(HeadlessUiTest, TheDemoWindowPaintsWithPerPixelAlphaAndTakesClicks) {
    X::DemoWindow demo;
    ASSERT_TRUE(demo.Build(nullptr));
    demo.Show();
    // Shadow corners are see-through, the body is opaque white.
    EXPECT_EQ(PixelAt(demo.Handle(), 0, 0) >> 24, 0u);
    // Six pixels down in the middle, the top byte (alpha) is below full, so the top edge is still
    // shadow, not opaque body.
    EXPECT_LT(PixelAt(demo.Handle(), X::DemoWindow::kWidth / 2, 6) >> 24, 0xFFu);
    EXPECT_EQ(PixelAt(demo.Handle(), 200, X::DemoWindow::kHeight - 20), 0xFFFFFFFFu);
    std::vector<std::string> clicked;
    demo.SetEventHandler([&](const X::Event& event) {
        if (event.kind == X::EventKind::Click) {
            clicked.push_back(event.source->Name());
        }
    });
    auto* login = demo.Get<X::PictureButton>("login");
    ASSERT_NE(login, nullptr);
    const POINT centre = CentreOf(demo, *login);
    nimbo::InjectPointer(WM_MOUSEMOVE, centre);
    EXPECT_EQ(login->CurrentState(), X::PictureButton::State::Hover);
    // Hovering the button sets the hand cursor; the handle is compared with the IDC_HAND id value.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetCursor()), IDC_HAND);
    nimbo::InjectPointer(WM_LBUTTONDOWN, centre);
    EXPECT_EQ(login->CurrentState(), X::PictureButton::State::Pressed);
    // Released outside: no click.
    nimbo::InjectPointer(WM_MOUSEMOVE, {centre.x, centre.y + 200});
    nimbo::InjectPointer(WM_LBUTTONUP, {centre.x, centre.y + 200});
    EXPECT_TRUE(clicked.empty());
    Click(centre);
    EXPECT_EQ(clicked, std::vector<std::string>{"login"});
    // A disabled button takes no click.
    Click(CentreOf(demo, *demo.Get<X::PictureButton>("waiting")));
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(HeadlessUiTest, BadNamesAndPicturesLeaveEmptyControlsAndAUsableWindow) {
    X::Window window("Plain");
    ASSERT_TRUE(window.Create(nullptr, {200, 100}));
    EXPECT_EQ(window.FindControl("missing"), nullptr);
    // Get<> gives nullptr here as FindControl does for an unknown name, so callers must check the
    // pointer.
    EXPECT_EQ(window.Get<X::Label>("root"), nullptr);
    // Id 9999 has no picture. A PictureBox built with it still paints nothing, so pixel (30, 30)
    // inside its 40x40 box stays the window's opaque white.
    EXPECT_EQ(X::LoadPicture(9999), nullptr);
    auto& picture = window.Root().Add(std::make_unique<X::PictureBox>("picture", 9999));
    picture.SetPlacement(X::Placement::LeftTop(0, 0, 40, 40));
    window.Show();
    EXPECT_EQ(PixelAt(window.Handle(), 30, 30), 0xFFFFFFFFu);
}

TEST_F(HeadlessUiTest, DraggingMovesTheWindowButAMessageBoxOnlyByItsTopStrip) {
    X::Window window("Dragged");
    ASSERT_TRUE(window.Create(nullptr, {200, 100}));
    window.MoveTo({100, 100});
    window.Show();
    // The window is at (100, 100) and 200x100, so (150, 150) is inside it. Moving by (+20, +40)
    // before release moves the window to (120, 140).
    nimbo::InjectPointer(WM_LBUTTONDOWN, {150, 150});
    nimbo::InjectPointer(WM_MOUSEMOVE, {170, 190});
    nimbo::InjectPointer(WM_LBUTTONUP, {170, 190});
    EXPECT_EQ(window.ScreenRect().x, 120);
    EXPECT_EQ(window.ScreenRect().y, 140);

    X::MessageBoxWnd box(u"文本", u"标题", MB_OK);
    ASSERT_TRUE(box.Build(nullptr));
    box.MoveTo({500, 500});
    box.Show();
    // The box's body starts kFrameShadow inside its outer corner at 500. Presses 10 and 34 px down
    // drag it and 40 px does not, so the drag strip ends between 34 and 40. A press in the strip
    // 70 px before the body's right edge does not drag.
    const int body = 500 + X::Pictures::kFrameShadow;
    const struct {
        POINT press;
        bool moves;
    } cases[] = {
        {{body + 20, body + 10}, true},
        {{body + 20, body + 34}, true},
        {{body + 20, body + 40}, false},
        {{body + X::MessageBoxWnd::kWidth - 2 * X::Pictures::kFrameShadow - 70, body + 10}, false},
    };
    for (const auto& c : cases) {
        const X::Rect before = box.ScreenRect();
        nimbo::InjectPointer(WM_LBUTTONDOWN, c.press);
        nimbo::InjectPointer(WM_MOUSEMOVE, {c.press.x + 5, c.press.y + 5});
        nimbo::InjectPointer(WM_LBUTTONUP, {c.press.x + 5, c.press.y + 5});
        EXPECT_EQ(box.ScreenRect().x != before.x, c.moves) << c.press.x << "," << c.press.y;
        // Put back at (500, 500) so each case compares against the same starting rectangle.
        box.MoveTo({500, 500});
    }
}

TEST_F(HeadlessUiTest, AModalMessageBoxEndsWithTheButtonChosen) {
    X::Window owner("Owner");
    ASSERT_TRUE(owner.Create(nullptr, {400, 300}));
    owner.Show();
    const struct {
        UINT type;
        UINT key;
        int expected;
    } cases[] = {
        {MB_OKCANCEL, VK_RETURN, IDOK},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_YESNO, VK_ESCAPE, IDNO},
        {MB_OK, VK_ESCAPE, IDOK},
    };
    for (const auto& c : cases) {
        X::MessageBoxWnd box(u"继续吗？", u"问题", c.type | MB_ICONQUESTION);
        ASSERT_TRUE(box.Build(owner.Handle()));
        // The key arrives while the box runs its own loop.
        PostMessageW(box.Handle(), WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(box.DoModal(), c.expected);
        // After each modal run the owner is enabled again.
        EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    }
    // A click on a button, given by a timer while the box runs modally over its disabled owner.
    static POINT s_button;
    static HWND s_owner;
    static bool s_ownerDisabled;
    X::MessageBoxWnd box(u"继续吗？", u"问题", MB_YESNOCANCEL);
    ASSERT_TRUE(box.Build(owner.Handle()));
    X::PictureButton* no = box.Get<X::PictureButton>("button" + std::to_string(IDNO));
    ASSERT_NE(no, nullptr);
    s_button = CentreOf(box, *no);
    s_owner = owner.Handle();
    s_ownerDisabled = false;
    // This is a thread timer (null window) that fires about 20 ms into DoModal's loop. It kills
    // itself so it fires once, records whether the owner was disabled at that moment, then clicks
    // No.
    SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        s_ownerDisabled = !IsWindowEnabled(s_owner);
        Click(s_button);
    });
    EXPECT_EQ(box.DoModal(), IDNO);
    EXPECT_TRUE(s_ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
}

TEST_F(HeadlessUiTest, ASecondRequestBringsTheOpenWindowToTheFront) {
    static X::InstanceSlot slot;
    EXPECT_FALSE(slot.ActivateExisting());
    auto first = std::make_unique<X::Window>("Single");
    ASSERT_TRUE(first->Create(nullptr, {100, 100}));
    // Once the window is in the slot, ActivateExisting focuses it even while another window has
    // the focus. Destroying the window empties the slot, so activation fails again.
    first->UseInstanceSlot(&slot);
    first->Show();
    X::Window other("Other");
    ASSERT_TRUE(other.Create(nullptr, {100, 100}));
    other.Show();
    EXPECT_EQ(GetFocus(), other.Handle());
    EXPECT_TRUE(slot.ActivateExisting());
    EXPECT_EQ(GetFocus(), first->Handle());
    first.reset();
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_FALSE(slot.ActivateExisting());
}

// No display is opened here. Under the Accept policy, MessageBoxW answers IDYES for MB_YESNO
// without showing anything, and Window::Create fails. The policy is reset to nullopt at the end.
TEST(MessageBoxPolicyTest, WithoutADisplayThePolicyAnswersAsBefore) {
    nimbo::SetMessageBoxAnswer(nimbo::MessageBoxAnswer::Accept);
    ASSERT_TRUE(X::gl::Init(nullptr));
    EXPECT_FALSE(X::gl::HasDisplay());
    EXPECT_EQ(MessageBoxW(nullptr, u"确定吗？", u"问题", MB_YESNO), IDYES);
    X::Window window("Nowhere");
    EXPECT_FALSE(window.Create(nullptr, {100, 100}));
    X::gl::Exit();
    nimbo::SetMessageBoxAnswer(std::nullopt);
}

}  // namespace
