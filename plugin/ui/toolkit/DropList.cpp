/*
 * A control that shows the selected row's text, or cue text when no row matches. A press calls
 * Open, which raises DropDownRequest before its checks, creates the popup on first use and opens
 * it in screen coordinates under the control. The popup's events come back through OnMenuEvent,
 * which updates the selection and raises them again with this control as their source. Paint reads
 * IsOpen to pick the frame and arrow states.
 */
#include "ui/toolkit/DropList.h"

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PopupMenu.h"
#include "ui/toolkit/StripPicture.h"
#include "ui/toolkit/Window.h"

namespace X {

DropList::DropList(std::string name) : Control(std::move(name)) {
    SetCursor(IDC_HAND);
    const int ring = Pictures::kEditRing;
    // The right inset is smaller than the left because Paint keeps 20 pixels at the right of the
    // content for the arrow.
    SetPadding({10 + ring, ring, 8 + ring, ring});
}

DropList::~DropList() = default;

void DropList::SetRows(std::vector<MenuRow> rows) {
    m_rows = std::move(rows);
    Invalidate();
}

void DropList::Select(int id) {
    m_selected = id;
    Invalidate();
}

void DropList::SetCueText(std::u16string cue) {
    m_cue = std::move(cue);
    Invalidate();
}

bool DropList::IsOpen() const {
    return m_menu && m_menu->IsShown();
}

void DropList::OnPress(Point) {
    Open();
}

void DropList::Open() {
    // Raised before the row check, so it still goes out while the list has no rows.
    Raise(EventKind::DropDownRequest);
    if (GetWindow() == nullptr || m_rows.empty()) {
        return;
    }
    if (!m_menu) {
        m_menu = std::make_unique<PopupMenu>();
    }
    // Bounds are in window coordinates; adding the window's screen origin gives the anchor in
    // screen coordinates, and the menu takes the control's width.
    const Rect window = GetWindow()->ScreenRect();
    const Rect anchor = Bounds().Offset(window.x, window.y);
    m_menu->Open(GetWindow()->Handle(), anchor, anchor.width, m_rows, m_selected,
                 [this](const Event& event) { OnMenuEvent(event); });
    Invalidate();
}

void DropList::OnMenuEvent(const Event& event) {
    // Only RowChosen moves the selection; every kind of event is raised again from this control.
    if (event.kind == EventKind::RowChosen) {
        m_selected = event.id;
    }
    Invalidate();
    Raise(event.kind, event.id);
}

void DropList::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    const bool open = IsOpen();
    DrawStripFrame(canvas, Pictures::kEditFrame, 3, open ? 1 : 0, Bounds(), Pictures::kEditGrid);
    const Rect box = ContentBounds();
    std::u16string text = m_cue;
    uint32_t color = Colors::kCueText;
    // There is no break, so with duplicate ids the last matching row wins; with no match, such as
    // a selection of 0 and no row 0, the cue text stays in the cue colour.
    for (const MenuRow& row : m_rows) {
        if (row.id == m_selected) {
            text = row.text;
            color = Colors::kText;
        }
    }
    canvas.DrawText(text, Font::Body(), color, {box.x, box.y, box.width - 20, box.height});
    // Arrow frames: 2 while open, 1 when hovered, otherwise 0; it is 16 pixels square at the
    // content's right edge, so a box 24 high puts it at box.y + 4.
    DrawStripFrame(canvas, Pictures::kDropArrow, 3,
                   open          ? 2
                   : IsHovered() ? 1
                                 : 0,
                   {box.Right() - 16, box.y + (box.height - 16) / 2, 16, 16});
}

}  // namespace X
