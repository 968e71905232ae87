/*
 * A clickable check box with a text label. Releasing inside it flips the checked state, repaints
 * and raises Click. Painting picks one of six frames of a strip picture from the checked, hover
 * and live states, draws it as a 16-pixel box centred vertically, then draws the text to its
 * right.
 */
#include "ui/toolkit/CheckBox.h"

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/StripPicture.h"

namespace X {

CheckBox::CheckBox(std::string name, std::u16string text, bool checked)
    : Control(std::move(name)), m_text(std::move(text)), m_checked(checked) {
    SetCursor(IDC_HAND);
}

void CheckBox::SetChecked(bool checked) {
    m_checked = checked;
    Invalidate();
}

void CheckBox::SetText(std::u16string text) {
    m_text = std::move(text);
    Invalidate();
}

// The state flips only when the release is inside, so pressing and then dragging off changes
// nothing.
void CheckBox::OnRelease(Point, bool inside) {
    if (inside) {
        m_checked = !m_checked;
        Invalidate();
        Raise(EventKind::Click);
    }
}

void CheckBox::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    const Rect box = ContentBounds();
    // Frames 0 and 2 are unchecked and checked, hovering adds 1, and 4 and 5 are the unchecked and
    // checked frames when not live.
    int frame = m_checked ? 2 : 0;
    if (!IsLive()) {
        frame = m_checked ? 5 : 4;
    } else if (IsHovered()) {
        frame += 1;
    }
    // The 16-pixel box is centred vertically, and the label starts 22 pixels in, 6 pixels past the
    // box.
    DrawStripFrame(canvas, Pictures::kCheckBox, 6, frame,
                   {box.x, box.y + (box.height - 16) / 2, 16, 16});
    canvas.DrawText(m_text, Font::Body(), IsLive() ? Colors::kText : Colors::kSecondaryText,
                    {box.x + 22, box.y, box.width - 22, box.height});
}

}  // namespace X
