#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/Tooltip.h"
#include "ui/toolkit/TooltipWnd.h"

namespace {

using nimbo::test::CentreOf;
using nimbo::test::HeadlessUiTest;
using X::Rect;

constexpr int kShadow = X::Pictures::kMenuShadow;

// A window at (100, 100) with two hinted labels and a plain one, on a clock the test moves.
class TooltipTest : public HeadlessUiTest {
protected:
    void SetUp() override {
        HeadlessUiTest::SetUp();
        nimbo::SetHeadlessScreen({0, 0, 1000, 800}, {0, 0, 1000, 760});
        ASSERT_TRUE(m_window.Create(nullptr, {300, 200}));
        m_window.MoveTo({100, 100});
        m_first = &AddLabel("first", 20, u"第一个提示");
        m_second = &AddLabel("second", 60, u"第二个提示");
        m_plain = &AddLabel("plain", 100, u"");
        m_window.Show();
        m_window.Hints().SetClock([this] { return m_now; });
    }

    X::Label& AddLabel(const std::string& name, int y, std::u16string hint) {
        auto label = std::make_unique<X::Label>(name, u"标签");
        label->SetPlacement(X::Placement::LeftTop(20, y, 120, 24));
        label->SetTooltip(std::move(hint));
        return m_window.Root().Add(std::move(label));
    }

    void MoveTo(POINT point) { nimbo::InjectPointer(WM_MOUSEMOVE, point); }
    // The clock moves on and the timer's check runs.
    bool ShownAfter(uint64_t ms) {
        m_now += ms;
        m_window.Hints().Step();
        return m_window.Hints().IsShown();
    }
    std::u16string ShownText() {
        return m_window.Hints().IsShown() ? m_window.Hints().Popup()->Text() : u"";
    }

    X::Window m_window{"Hinted"};
    X::Label* m_first = nullptr;
    X::Label* m_second = nullptr;
    X::Label* m_plain = nullptr;
    uint64_t m_now = 10'000;
};

TEST_F(TooltipTest, AHintShowsWhenThePointerRestsBelowItWithoutTakingTheFocus) {
    const POINT at = CentreOf(m_window, *m_first);
    MoveTo(at);
    EXPECT_FALSE(ShownAfter(400));
    // A move before the hint shows starts the rest again.
    MoveTo({at.x + 2, at.y});
    EXPECT_FALSE(ShownAfter(400));
    ASSERT_TRUE(ShownAfter(100));
    EXPECT_EQ(ShownText(), u"第一个提示");

    X::TooltipWnd& popup = *m_window.Hints().Popup();
    const Rect rect = popup.ScreenRect();
    EXPECT_EQ(rect.x + kShadow, at.x + 2);
    EXPECT_EQ(rect.y + kShadow, at.y + X::TooltipWnd::kPointerGap);
    EXPECT_EQ((rect.height - 2 * kShadow) % 4, 0);
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    BYTE alpha = 0;
    ASSERT_TRUE(nimbo::GetWindowPixels(popup.Handle(), pixels, width, height, alpha));
    EXPECT_EQ(pixels.at(static_cast<size_t>(height / 2) * width + kShadow + 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixels.front() >> 24, 0u);
    EXPECT_EQ(GetFocus(), m_window.Handle());

    // Small moves over the same control keep it.
    MoveTo({at.x + 6, at.y + 1});
    EXPECT_TRUE(m_window.Hints().IsShown());
}

TEST_F(TooltipTest, LeavingPressingAndKeysHideTheHint) {
    const POINT first = CentreOf(m_window, *m_first);
    const POINT second = CentreOf(m_window, *m_second);
    MoveTo(first);
    ASSERT_TRUE(ShownAfter(500));

    // A press hides it, and it stays away while the pointer stays on the control.
    nimbo::InjectPointer(WM_LBUTTONDOWN, first);
    EXPECT_FALSE(m_window.Hints().IsShown());
    nimbo::InjectPointer(WM_LBUTTONUP, first);
    MoveTo({first.x + 3, first.y});
    EXPECT_FALSE(ShownAfter(2000));

    // Another control rests for its own hint.
    MoveTo(second);
    EXPECT_FALSE(ShownAfter(499));
    EXPECT_TRUE(ShownAfter(1));
    EXPECT_EQ(ShownText(), u"第二个提示");

    // A control without a hint hides it, and shows none.
    MoveTo(CentreOf(m_window, *m_plain));
    EXPECT_FALSE(m_window.Hints().IsShown());
    EXPECT_FALSE(ShownAfter(2000));

    // Leaving the window hides it.
    MoveTo(second);
    ASSERT_TRUE(ShownAfter(500));
    MoveTo({50, 50});
    EXPECT_FALSE(m_window.Hints().IsShown());

    // So do a key and the control turning disabled.
    MoveTo(second);
    ASSERT_TRUE(ShownAfter(500));
    nimbo::InjectKey(VK_DOWN, true);
    nimbo::InjectKey(VK_DOWN, false);
    EXPECT_FALSE(m_window.Hints().IsShown());
    MoveTo(first);
    ASSERT_TRUE(ShownAfter(500));
    m_first->SetEnabled(false);
    EXPECT_FALSE(m_window.Hints().IsShown());
}

TEST_F(TooltipTest, TheTimerServiceShowsTheHintOnItsOwn) {
    MoveTo(CentreOf(m_window, *m_second));
    m_now += X::Tooltip::kRestMs;
    EXPECT_TRUE(nimbo::test::PumpUntil([this] { return m_window.Hints().IsShown(); }));
    EXPECT_EQ(ShownText(), u"第二个提示");
}

TEST(TooltipPlacement, TheHintStaysInsideTheWorkArea) {
    const Rect work{40, 0, 960, 760};
    const X::Size size{120, 40};
    const int gap = X::TooltipWnd::kPointerGap;
    struct Case {
        X::Point pointer;
        Rect expected;
    } cases[] = {
        // Below the pointer, the body at its x.
        {{300, 300}, {300 - kShadow, 300 + gap - kShadow, 120, 40}},
        // Near the bottom: above the pointer.
        {{300, 750}, {300 - kShadow, 750 - 4 - 40 + kShadow, 120, 40}},
        // Near the right edge: moved left, its body ending at the work area's edge.
        {{990, 300}, {1000 + kShadow - 120, 300 + gap - kShadow, 120, 40}},
        // Over a task bar left of the work area: moved right into it (the shadow may lie outside).
        {{20, 300}, {40 - kShadow, 300 + gap - kShadow, 120, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X::TooltipWnd::PlaceNear(c.pointer, size, work), c.expected)
            << c.pointer.x << "," << c.pointer.y;
    }
}

}  // namespace
