/*
 * Checks where rectangles land. PlaceIn measures a child from the parent edges its Placement
 * names. Anchored controls in a live window are placed again after a resize. CentreInWorkArea and
 * CentreOnOwner centre a window on its owner or the monitor while keeping it inside the work area.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/toolkit/Panel.h"
#include "ui/toolkit/Placement.h"
#include "ui/toolkit/WindowPlacement.h"

namespace {

using nimbo::test::HeadlessUiTest;

using X::Placement;
using X::Rect;

// Parent {100, 50, 400, 300}: RightTop gives x = 100 + 400 − 10 − 30 = 460 and y = 50 + 20 = 70,
// and LeftBottom gives y = 50 + 300 − 20 − 40 = 290. A zero size stretches LeftTop to 400 − 2·10 =
// 380 by 300 − 2·20 = 260.
TEST(PlacementTest, EachEdgePairMeasuresFromItsEdges) {
    const Rect parent{100, 50, 400, 300};
    const struct {
        Placement placement;
        Rect expected;
    } cases[] = {
        {Placement::LeftTop(10, 20, 30, 40), {110, 70, 30, 40}},
        {Placement::RightTop(10, 20, 30, 40), {460, 70, 30, 40}},
        {Placement::LeftBottom(10, 20, 30, 40), {110, 290, 30, 40}},
        {Placement::RightBottom(10, 20, 30, 40), {460, 290, 30, 40}},
        // No size: up to the opposite edge, less the same distance.
        {Placement::LeftTop(10, 20, 0, 0), {110, 70, 380, 260}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(X::PlaceIn(parent, c.placement), c.expected);
    }
}

TEST_F(HeadlessUiTest, AnchoredControlsFollowTheirEdgesWhenTheWindowGrows) {
    X::Window window("AnchorWindow");
    ASSERT_TRUE(window.Create(nullptr, {224, 124}));
    auto& corner = window.Root().Add(std::make_unique<X::Panel>("corner"));
    corner.SetPlacement(Placement::RightBottom(8, 8, 20, 10));
    auto& inner = corner.Add(std::make_unique<X::Panel>("inner"));
    inner.SetPlacement(Placement::LeftTop(2, 3, 5, 5));
    window.PaintNow();
    // The root's content starts inside the 12-pixel shadow.
    EXPECT_EQ(corner.Bounds(), (Rect{224 - 12 - 8 - 20, 124 - 12 - 8 - 10, 20, 10}));
    window.Resize({324, 224});
    window.PaintNow();
    EXPECT_EQ(corner.Bounds(), (Rect{324 - 12 - 8 - 20, 224 - 12 - 8 - 10, 20, 10}));
    // Inner is measured from corner's bounds, so it moves with corner after the resize.
    EXPECT_EQ(inner.Bounds(), (Rect{corner.Bounds().x + 2, corner.Bounds().y + 3, 5, 5}));
}

// Without an owner the window centres on the monitor: (1920 − 400) / 2 = 760 and (1080 − 300) / 2
// = 390. Clamping uses the work area instead: the right-edge case would centre at x 1650 and is
// pulled to 1920 − 400 = 1520, and the bottom case goes from y 900 to 1040 − 300 = 740.
TEST(WindowPlacementTest, WindowsStayInsideTheWorkAreaNearEveryEdge) {
    const Rect monitor{0, 0, 1920, 1080};
    const Rect work{0, 0, 1920, 1040};
    const X::Size size{400, 300};
    const struct {
        const char* where;
        std::optional<Rect> owner;
        Rect expected;
    } cases[] = {
        {"no owner: the monitor's middle", std::nullopt, {760, 390, 400, 300}},
        {"middle of the owner", Rect{100, 100, 600, 500}, {200, 200, 400, 300}},
        {"right edge", Rect{1800, 300, 100, 100}, {1520, 200, 400, 300}},
        {"bottom edge, above the task bar", Rect{500, 1000, 100, 100}, {350, 740, 400, 300}},
        {"left edge", Rect{-50, 300, 100, 100}, {0, 200, 400, 300}},
        {"top edge", Rect{500, -80, 100, 100}, {350, 0, 400, 300}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(X::CentreInWorkArea(size, c.owner, monitor, work), c.expected) << c.where;
    }
    // Larger than the work area: left and top win.
    EXPECT_EQ(X::CentreInWorkArea({2000, 1200}, std::nullopt, monitor, work),
              (Rect{0, 0, 2000, 1200}));
}

TEST_F(HeadlessUiTest, CentreOnOwnerUsesTheDisplaysWorkArea) {
    nimbo::SetHeadlessScreen({0, 0, 1000, 800}, {0, 30, 1000, 800});
    X::Window owner("Owner");
    ASSERT_TRUE(owner.Create(nullptr, {200, 200}));
    owner.MoveTo({880, -20});
    X::Window dialog("Dialog");
    ASSERT_TRUE(dialog.Create(owner.Handle(), {300, 100}));
    // The owner's centre (980, 80) would put the dialog at (830, 30); x is then pulled back to
    // 1000 − 300 = 700.
    dialog.CentreOnOwner();
    EXPECT_EQ(dialog.ScreenRect(), (Rect{700, 30, 300, 100}));
}

}  // namespace
