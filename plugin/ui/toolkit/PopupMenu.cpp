/*
 * Implements the popup menu as a window whose root holds one RowsControl. That control maps
 * pointer positions to row indices by the fixed row height, paints every row, and reports choices
 * through the handler given to Open. The menu owns the rows, the selected id, the hovered row and
 * the handler, and RowsControl reads and writes them through friendship. Open resets this state on
 * every call, but creates the window and its control only the first time. Close is guarded by
 * m_closing, so MenuClosed is raised at most once per Open.
 */
#include "ui/toolkit/PopupMenu.h"

#include <algorithm>

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/toolkit/StripPicture.h"

namespace X {

namespace {

// The row button is a 16-pixel square, drawn 8 pixels in from the row's right edge.
constexpr int kButtonSize = 16;

}  // namespace

// The rows as one control: which row the pointer is over, and the painting of every row.
class PopupMenu::RowsControl final : public Control {
public:
    explicit RowsControl(PopupMenu& menu) : Control("rows"), m_menu(menu) { SetCursor(IDC_HAND); }

    bool TakesPointer() const override { return true; }

    // The division truncates toward zero, so a point up to one row height above the top would give
    // 0; the check on point.y turns that into -1. For example, with the content top at 4, y 70
    // gives (70 - 4) / 32 = 2, the third row, when at least three rows exist.
    int RowAt(Point point) const {
        const int index = (point.y - ContentBounds().y) / kRowHeight;
        return point.y >= ContentBounds().y && index < static_cast<int>(m_menu.m_rows.size())
                   ? index
                   : -1;
    }

    Rect RowRect(int index) const {
        const Rect box = ContentBounds();
        return {box.x, box.y + index * kRowHeight, box.width, kRowHeight};
    }

    // With rows 32 high, the button sits 8 pixels below the row's top and ends 8 pixels before its
    // right edge.
    Rect ButtonRect(int index) const {
        const Rect row = RowRect(index);
        return {row.Right() - kButtonSize - 8, row.y + (kRowHeight - kButtonSize) / 2, kButtonSize,
                kButtonSize};
    }

    // Clearing the hover row on leave stops a row staying highlighted after the pointer has gone.
    void OnHover(bool hovered) override {
        Control::OnHover(hovered);
        if (!hovered) {
            m_menu.m_hoverRow = -1;
        }
    }

    void OnDrag(Point point) override { Track(point); }
    void OnMove(Point point) override { Track(point); }

    void Track(Point point) {
        const int row = RowAt(point);
        if (row != m_menu.m_hoverRow) {
            m_menu.m_hoverRow = row;
            Invalidate();
        }
    }

    // A release outside the control, or below the last row, does nothing and leaves the menu open.
    void OnRelease(Point point, bool inside) override {
        const int row = inside ? RowAt(point) : -1;
        if (row < 0) {
            return;
        }
        // The row and the handler are copied, so they stay valid if Close or the handler replaces
        // m_rows or m_opener, for instance by opening the menu again.
        const MenuRow chosen = m_menu.m_rows[static_cast<size_t>(row)];
        EventHandler opener = m_menu.m_opener;
        // A click on the row's button raises only RowButton; the menu stays open and the selection
        // is unchanged.
        if (chosen.hasButton && ButtonRect(row).Contains(point)) {
            if (opener) {
                opener({EventKind::RowButton, this, chosen.id});
            }
            return;
        }
        // The selection is stored before Close, so the MenuClosed handler already sees the new
        // Selected(); RowChosen follows MenuClosed.
        m_menu.m_selected = chosen.id;
        m_menu.Close();
        if (opener) {
            opener({EventKind::RowChosen, this, chosen.id});
        }
    }

    void Paint(Canvas& canvas) override {
        // When some rows have a picture, every row's text starts after the pictures' column.
        const bool pictures = std::any_of(m_menu.m_rows.begin(), m_menu.m_rows.end(),
                                          [](const MenuRow& row) { return row.picture != 0; });
        for (size_t i = 0; i < m_menu.m_rows.size(); ++i) {
            const MenuRow& row = m_menu.m_rows[i];
            const Rect rect = RowRect(static_cast<int>(i));
            const bool hover = static_cast<int>(i) == m_menu.m_hoverRow;
            // Frame 0 of the two-frame strip is drawn for the hovered row, and frame 1 for the
            // selected row when it is not hovered.
            if (hover || row.id == m_menu.m_selected) {
                DrawStripFrame(canvas, Pictures::kRow, 2, hover ? 0 : 1, rect, Pictures::kRowGrid);
            }
            const int pictureX = rect.x + 12;
            if (row.picture != 0) {
                if (auto picture = LoadPicture(row.picture)) {
                    canvas.DrawImage(*picture, {pictureX, rect.y + (kRowHeight - 16) / 2, 16, 16});
                }
            }
            // Pictures start 12 pixels into the row. Text starts at the same spot with no
            // pictures, or 24 pixels further (rect.x + 36) when any row has one.
            const int textX = pictures ? pictureX + 24 : pictureX;
            // On a row with a button, the text's width loses 28 pixels more, beyond the 8-pixel
            // right gap.
            const int buttonRoom = row.hasButton ? kButtonSize + 12 : 0;
            canvas.DrawText(row.text, Font::Body(),
                            row.id == m_menu.m_selected ? Colors::kAccent : Colors::kText,
                            {textX, rect.y, rect.Right() - textX - 8 - buttonRoom, kRowHeight});
            // Paint gets no pointer position, so the cursor is read from the system and moved into
            // the window's coordinates by subtracting the window's screen position. It is then
            // compared with ButtonRect: frame 1 is drawn when over the button, frame 0 otherwise.
            if (row.hasButton && hover) {
                const Rect button = ButtonRect(static_cast<int>(i));
                POINT cursor{};
                GetCursorPos(&cursor);
                const Rect screen = m_menu.ScreenRect();
                const bool overButton = button.Contains({cursor.x - screen.x, cursor.y - screen.y});
                DrawStripFrame(canvas, Pictures::kRowButton, 2, overButton ? 1 : 0, button);
            }
        }
    }

private:
    PopupMenu& m_menu;
};

// The root is padded by the shadow width on all sides, so the rows lie inside the frame picture's
// shadow border.
PopupMenu::PopupMenu() : Window("PopupMenu") {
    Root().SetBackground(Pictures::kMenuFrame, Pictures::kMenuFrameGrid);
    const int shadow = Pictures::kMenuShadow;
    Root().SetPadding({shadow, shadow, shadow, shadow});
}

bool PopupMenu::Open(HWND owner, const Rect& anchor, int width, std::vector<MenuRow> rows,
                     int selectedId, EventHandler handler, bool activate) {
    const int shadow = Pictures::kMenuShadow;
    // For example, width 200 with three rows gives 200 + 2·shadow wide and 3·32 + 8 + 2·shadow
    // high.
    const Size size{width + 2 * shadow,
                    static_cast<int>(rows.size()) * kRowHeight + 2 * kRowsPadding + 2 * shadow};
    m_rows = std::move(rows);
    m_selected = selectedId;
    m_hoverRow = -1;
    m_opener = std::move(handler);
    m_closing = false;
    // The window and its RowsControl are created only once; later opens reuse them and only
    // resize.
    if (Handle() == nullptr) {
        if (!Create(owner, size, WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) {
            return false;
        }
        auto rowsControl = std::make_unique<RowsControl>(*this);
        rowsControl->SetPadding({kRowsPadding, kRowsPadding, kRowsPadding, kRowsPadding});
        Root().Add(std::move(rowsControl));
    } else {
        Resize(size);
    }
    // The shadow is subtracted, so the visible frame starts at the anchor's left edge, 4 pixels
    // below its bottom.
    MoveTo({anchor.x - shadow, anchor.Bottom() + 4 - shadow});
    RequestLayout();
    Show(activate);
    return true;
}

void PopupMenu::Select(int id) {
    m_selected = id;
    Invalidate();
}

// m_closing is set before Hide and the handler, so any nested Close during them returns at once.
// It stays set until the next Open.
void PopupMenu::Close() {
    if (m_closing || !IsShown()) {
        return;
    }
    m_closing = true;
    Hide();
    if (m_opener) {
        m_opener({EventKind::MenuClosed, nullptr, 0});
    }
}

void PopupMenu::OnDeactivate() {
    Close();
}

}  // namespace X
