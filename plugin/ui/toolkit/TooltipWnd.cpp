/*
 * Builds and places the tooltip popup. ShowAt measures the wrapped text and rounds the padded body
 * height up to the 4-pixel grid. It adds the shadow on every side, then makes the window and its
 * single label on first use, or resizes it later. PlaceNear then puts it inside the nearest
 * monitor's work area, and it is shown without activation. The root's padding equals the shadow,
 * so the label's placement is measured from the body's corner.
 */
#include "ui/toolkit/TooltipWnd.h"

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PictureIds.h"

namespace X {

namespace {

constexpr int kShadow = Pictures::kMenuShadow;
constexpr int kPaddingX = 8;
constexpr int kPaddingY = 4;
// Body heights stay on the 4-pixel grid.
constexpr int kGrid = 4;

// Turns a display rectangle's edges into x, y, width and height.
Rect RectOf(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

TooltipWnd::TooltipWnd() : Window("Tooltip") {
    Root().SetBackground(Pictures::kMenuFrame, Pictures::kMenuFrameGrid);
    Root().SetPadding({kShadow, kShadow, kShadow, kShadow});
}

Rect TooltipWnd::PlaceNear(Point pointer, Size window, const Rect& work) {
    // The body (not the shadow) starts at the pointer's x, kPointerGap below it.
    Rect placed{pointer.x - kShadow, pointer.y + kPointerGap - kShadow, window.width,
                window.height};
    // The body's bottom, not the shadow's, is tested against the work area; when it would pass it,
    // the window flips above the pointer.
    if (placed.Bottom() - kShadow > work.Bottom()) {
        placed.y = pointer.y - 4 - window.height + kShadow;
    }
    // The right edge is clamped first and the left edge last, so a window wider than the work area
    // ends up at the left edge.
    placed.x = std::min(placed.x, work.Right() + kShadow - window.width);
    placed.x = std::max(placed.x, work.x - kShadow);
    // Only the top is clamped here; the flip above covers the bottom.
    placed.y = std::max(placed.y, work.y - kShadow);
    return placed;
}

bool TooltipWnd::ShowAt(HWND owner, const std::u16string& text, Point pointer) {
    const Font font = Font::Body();
    const Size measured = Canvas::MeasureWrapped(text, font, kMaxTextWidth);
    // Example: text 15 px high plus 2 × 4 padding is 23, which rounds up to a body of 24.
    const int bodyHeight = (measured.height + 2 * kPaddingY + kGrid - 1) / kGrid * kGrid;
    // The rounding's extra room is split above and below: with 24 and 15, padTop is 9 / 2 = 4.
    const int padTop = (bodyHeight - measured.height) / 2;
    const Size size{measured.width + 2 * kPaddingX + 2 * kShadow, bodyHeight + 2 * kShadow};
    m_text = text;
    if (Handle() == nullptr) {
        // If creation fails, m_text is already updated but nothing is shown and false is returned.
        if (!Create(owner, size, WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) {
            return false;
        }
        auto label = std::make_unique<Label>("text");
        label->SetWrap(true);
        label->SetColor(Colors::kText);
        label->SetFont(font);
        m_label = &Root().Add(std::move(label));
    } else {
        Resize(size);
    }
    m_label->SetText(text);
    // One pixel of room so that a measured line is never broken again by rounding.
    m_label->SetPlacement(
        Placement::LeftTop(kPaddingX, padTop, measured.width + 1, bodyHeight - padTop));
    MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
    // The monitor nearest the pointer is used, so a point between monitors still gets a work area.
    GetMonitorInfoW(MonitorFromPoint({pointer.x, pointer.y}, MONITOR_DEFAULTTONEAREST), &info);
    const Rect placed = PlaceNear(pointer, size, RectOf(info.rcWork));
    MoveTo({placed.x, placed.y});
    Show(false);
    return true;
}

}  // namespace X
