/*
 * Tests a drop-down list's popup menu on the headless display. The fixture opens the list with a
 * click in SetUp, so every test starts with the menu shown and kept in m_menu. Each event the
 * window raises is recorded as a kind and id pair and looked up by Raised.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/toolkit/DropList.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PopupMenu.h"

namespace {

using nimbo::test::CentreOf;
using nimbo::test::Click;

// A window with a drop-down list of three rows (the first two with a row button) and a record of
// the events it raised.
class PopupMenuTest : public nimbo::test::HeadlessUiTest {
protected:
    // Rows 11 and 22 have a row button and 33 does not. Row 11 is selected before the list opens,
    // and the handler is set before the opening click so that click's DropDownRequest is recorded.
    void SetUp() override {
        HeadlessUiTest::SetUp();
        ASSERT_TRUE(m_window.Create(nullptr, {344, 200}));
        m_window.MoveTo({100, 100});
        m_list = &m_window.Root().Add(std::make_unique<X::DropList>("accounts"));
        m_list->SetPlacement(X::Placement::LeftTop(10, 10, 300, 36));
        m_list->SetRows({{11, u"one", 0, true}, {22, u"two", 0, true}, {33, u"other", 0, false}});
        m_list->Select(11);
        m_window.SetEventHandler([this](const X::Event& event) {
            m_events.push_back({event.kind, event.id});
        });
        m_window.Show();
        Click(CentreOf(m_window, *m_list));
        ASSERT_TRUE(m_list->IsOpen());
        m_menu = m_list->Menu();
    }

    // The screen point of a row's text (index from the top).
    POINT RowPoint(int index, int x = 40) {
        // Painting first lays out the rows. The point lands in the vertical middle of the row at
        // index, each row kRowHeight tall, x pixels into the rows' content.
        const X::Rect menu = m_menu->ScreenRect();
        m_menu->PaintNow();
        const X::Rect rows = m_menu->Root().Children().front()->ContentBounds();
        return {menu.x + rows.x + x,
                menu.y + rows.y + index * X::PopupMenu::kRowHeight + X::PopupMenu::kRowHeight / 2};
    }

    bool Raised(X::EventKind kind, int id = 0) const {
        return std::find(m_events.begin(), m_events.end(), std::make_pair(kind, id)) !=
               m_events.end();
    }

    X::Window m_window{"MenuOwner"};
    X::DropList* m_list = nullptr;
    X::PopupMenu* m_menu = nullptr;
    std::vector<std::pair<X::EventKind, int>> m_events;
};

TEST_F(PopupMenuTest, OpeningAsksForTheRowsAndTakesTheFocus) {
    EXPECT_TRUE(Raised(X::EventKind::DropDownRequest));
    EXPECT_EQ(GetFocus(), m_menu->Handle());
    // The menu opens under the list, as wide as it.
    const X::Rect list = m_list->Bounds().Offset(100, 100);
    const X::Rect menu = m_menu->ScreenRect();
    EXPECT_EQ(menu.y + X::Pictures::kMenuShadow - 4, list.Bottom());
    EXPECT_EQ(menu.width - 2 * X::Pictures::kMenuShadow, list.width);
}

TEST_F(PopupMenuTest, ClosesWhenItLosesTheFocus) {
    X::Window other("Other");
    ASSERT_TRUE(other.Create(nullptr, {200, 200}));
    other.MoveTo({900, 600});
    other.Show(false);
    // A click at the other window's centre takes the focus, which closes the menu without changing
    // the selection.
    Click({1000, 700});
    EXPECT_FALSE(m_menu->IsShown());
    EXPECT_TRUE(Raised(X::EventKind::MenuClosed));
    EXPECT_EQ(GetFocus(), other.Handle());
    EXPECT_EQ(m_list->Selected(), 11);
}

TEST_F(PopupMenuTest, ARowClickChoosesItAndARowButtonDoesNot) {
    // A point 12 pixels in from the rows' right edge hits row 0's button: this raises RowButton 11
    // and leaves the menu open.
    Click(RowPoint(0, m_menu->Root().Children().front()->ContentBounds().width - 12));
    EXPECT_TRUE(Raised(X::EventKind::RowButton, 11));
    EXPECT_TRUE(m_menu->IsShown());
    Click(RowPoint(1));
    EXPECT_TRUE(Raised(X::EventKind::RowChosen, 22));
    EXPECT_TRUE(Raised(X::EventKind::MenuClosed));
    EXPECT_FALSE(m_menu->IsShown());
    EXPECT_EQ(m_list->Selected(), 22);
}

}  // namespace
