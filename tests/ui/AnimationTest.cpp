/*
 * Checks Animation's interpolation of a rectangle and alpha at fixed times for each easing, and
 * when it counts as done. It also drives an AnimateWnd and a TwoPage from a clock the test sets,
 * calling Step or pumping messages to advance them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "ui/toolkit/AnimateWnd.h"
#include "ui/toolkit/Animation.h"
#include "ui/toolkit/TwoPage.h"

namespace {

using nimbo::test::HeadlessUiTest;

using X::Animation;
using X::Easing;
using X::Rect;

// Animation(from, 255, to, 100, 300, easing, 1000) goes from alpha 255 to 100 over 300 ms starting
// at 1000. EaseIn squares the progress (0.25 gives 0.0625), and EaseOut gives 1-(1-t)² (0.25 gives
// 0.4375).
TEST(AnimationTest, InterpolatesEdgesAndAlphaAtFixedTimes) {
    const Rect from{100, 100, 400, 300};
    const Rect to{900, 20, 40, 20};
    const struct {
        Easing easing;
        uint64_t at;
        double eased;
    } cases[] = {
        {Easing::Linear, 0, 0.0},     {Easing::Linear, 75, 0.25},  {Easing::Linear, 150, 0.5},
        {Easing::EaseIn, 75, 0.0625}, {Easing::EaseIn, 150, 0.25}, {Easing::EaseOut, 75, 0.4375},
        {Easing::EaseOut, 150, 0.75}, {Easing::EaseOut, 300, 1.0}, {Easing::Linear, 900, 1.0},
    };
    for (const auto& c : cases) {
        const Animation animation(from, 255, to, 100, 300, c.easing, 1000);
        // At takes an absolute time, so the offset is added to the start of 1000.
        const X::AnimationFrame frame = animation.At(1000 + c.at);
        auto mix = [&](int a, int b) {
            // For example, Linear at 75 gives x = 100 + 800 * 0.25 = 300. Right and Bottom are
            // interpolated as edges (500 to 940, 400 to 40), not as widths.
            return static_cast<int>(std::lround(a + (b - a) * c.eased));
        };
        EXPECT_EQ(frame.rect.x, mix(100, 900)) << static_cast<int>(c.easing) << "@" << c.at;
        EXPECT_EQ(frame.rect.y, mix(100, 20));
        EXPECT_EQ(frame.rect.Right(), mix(500, 940));
        EXPECT_EQ(frame.rect.Bottom(), mix(400, 40));
        EXPECT_EQ(frame.alpha, mix(255, 100));
        EXPECT_EQ(frame.done, c.at >= 300);
    }
    // Before its start (a clock that went back) it stays at the beginning.
    EXPECT_EQ(Animation(from, 255, to, 100, 300, Easing::Linear, 1000).At(10).rect, from);
}

TEST(AnimationTest, EndsWithinOneTenThousandth) {
    // 100000 ms long, so a ten-thousandth is 10 ms. 11 ms left is not done, and 9 ms left is done.
    const Animation animation({0, 0, 10, 10}, 255, {0, 0, 20, 20}, 0, 100000, Easing::Linear, 0);
    EXPECT_FALSE(animation.At(99989).done);
    EXPECT_TRUE(animation.At(99991).done);
    // A zero-length animation is done at its start time.
    EXPECT_TRUE(Animation({}, 0, {}, 0, 0, Easing::EaseIn, 5).At(5).done);
}

TEST_F(HeadlessUiTest, TheAnimationWindowFollowsItsClockAndCallsBack) {
    X::Window source("Source");
    ASSERT_TRUE(source.Create(nullptr, {300, 200}));
    source.MoveTo({100, 100});
    source.Show();
    uint64_t now = 5000;
    X::AnimateWnd animation;
    animation.SetClock([&] { return now; });
    bool done = false;
    ASSERT_TRUE(
        animation.Run(source, {700, 10, 60, 40}, 100, 300, Easing::Linear, [&] { done = true; }));
    // Before any Step the window sits exactly over the source window.
    EXPECT_EQ(animation.ScreenRect(), (Rect{100, 100, 300, 200}));
    now = 5150;
    animation.Step();
    // Halfway with Linear: x = 100 + 600/2 = 400, y = 100 - 90/2 = 55, width = 300 - 240/2 = 180,
    // height = 200 - 160/2 = 120.
    EXPECT_EQ(animation.ScreenRect(), (Rect{400, 55, 180, 120}));
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    BYTE alpha = 0;
    ASSERT_TRUE(nimbo::GetWindowPixels(animation.Handle(), pixels, width, height, alpha));
    // 255 + (100 - 255) * 0.5 = 177.5, rounded to 178.
    EXPECT_EQ(alpha, 178);
    EXPECT_EQ(width, 180);
    EXPECT_FALSE(done);
    // The message loop keeps running while it animates: nothing here waits for it.
    now = 5300;
    // With the clock at the end, the window's own stepping through the message loop finishes the
    // animation, hides the window and calls the callback.
    ASSERT_TRUE(nimbo::test::PumpUntil([&] { return done; }));
    EXPECT_FALSE(animation.IsRunning());
    EXPECT_FALSE(animation.IsShown());
}

TEST_F(HeadlessUiTest, TheTwoPageContainerSlidesToTheOtherPage) {
    X::Window window("Pages");
    ASSERT_TRUE(window.Create(nullptr, {224, 124}));
    auto& pages = window.Root().Add(std::make_unique<X::TwoPage>("pages"));
    pages.SetPlacement(X::Placement::LeftTop(0, 0, 200, 100));
    uint64_t now = 0;
    pages.SetClock([&] { return now; });
    window.Show();
    pages.SlideTo(X::TwoPage::kSlideLeft);
    EXPECT_TRUE(pages.IsSliding());
    now = X::TwoPage::kSlideMs / 2;
    pages.Step();
    window.PaintNow();
    // Half the time with an ease-out is three quarters of the way.
    EXPECT_EQ(pages.Page(0).Bounds().x, 12 - 150);
    EXPECT_EQ(pages.Page(1).Bounds().x, 12 + 50);
    now = X::TwoPage::kSlideMs;
    ASSERT_TRUE(nimbo::test::PumpUntil([&] { return !pages.IsSliding(); }));
    window.PaintNow();
    EXPECT_EQ(pages.ShownPage(), 1);
    EXPECT_FALSE(pages.Page(0).IsVisible());
    EXPECT_EQ(pages.Page(1).Bounds().x, 12);
}

}  // namespace
