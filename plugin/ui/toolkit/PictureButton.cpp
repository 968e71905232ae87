/*
 * A button drawn from a four-frame strip, with one frame per State value. Press, drag and release
 * track whether the pointer is down and whether it is still over the button, and CurrentState
 * turns those flags into a frame. Paint centres an optional 16-pixel icon and the text in the
 * content bounds. The margins default to the button grid.
 */
#include "ui/toolkit/PictureButton.h"

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/toolkit/StripPicture.h"

namespace X {

PictureButton::PictureButton(std::string name, int stripPicture, std::u16string text)
    : Control(std::move(name)),
      m_strip(stripPicture),
      m_text(std::move(text)),
      m_nine(Pictures::kButtonGrid) {
    SetCursor(IDC_HAND);
}

void PictureButton::SetText(std::u16string text) {
    m_text = std::move(text);
    Invalidate();
}

void PictureButton::SetTextColor(uint32_t argb, uint32_t disabledArgb) {
    m_textColor = argb;
    m_disabledTextColor = disabledArgb;
    Invalidate();
}

void PictureButton::SetFont(const Font& font) {
    m_font = font;
    Invalidate();
}

PictureButton::State PictureButton::CurrentState() const {
    // A button that is not live shows Disabled whatever the pointer does.
    if (!IsLive()) {
        return State::Disabled;
    }
    if (m_pressed && m_pressedInside) {
        return State::Pressed;
    }
    // A press that was dragged outside shows Hover rather than Normal.
    return IsHovered() || m_pressed ? State::Hover : State::Normal;
}

void PictureButton::OnPress(Point) {
    m_pressed = true;
    m_pressedInside = true;
    Invalidate();
}

void PictureButton::OnDrag(Point point) {
    const bool inside = Bounds().Contains(point);
    // A repaint happens only when the inside flag flips, so moving within the button does not
    // repaint it.
    if (inside != m_pressedInside) {
        m_pressedInside = inside;
        Invalidate();
    }
}

void PictureButton::OnRelease(Point, bool inside) {
    m_pressed = false;
    Invalidate();
    if (inside) {
        Raise(EventKind::Click);
    }
}

void PictureButton::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    const State state = CurrentState();
    // The State values equal the strip's frame indexes; the frame covers the whole bounds, not
    // just the content.
    DrawStripFrame(canvas, m_strip, 4, static_cast<int>(state), Bounds(), m_nine);
    if (m_text.empty() && m_icon == 0) {
        return;
    }
    const Rect box = ContentBounds();
    const uint32_t color = state == State::Disabled ? m_disabledTextColor : m_textColor;
    const int textWidth = m_text.empty() ? 0 : Canvas::MeasureText(m_text, m_font).width;
    // The icon takes 16 pixels plus a 6-pixel gap when text follows. With text 40 wide in an
    // 84-wide box, x = box.x + (84 - 40 - 22) / 2 = box.x + 11.
    const int iconWidth = m_icon != 0 ? 16 + (m_text.empty() ? 0 : 6) : 0;
    int x = box.x + (box.width - textWidth - iconWidth) / 2;
    if (m_icon != 0) {
        // When the icon picture does not load, nothing is drawn, but its space is still reserved.
        if (auto icon = LoadPicture(m_icon)) {
            canvas.DrawImage(*icon, {x, box.y + (box.height - 16) / 2, 16, 16});
        }
        x += iconWidth;
    }
    canvas.DrawText(m_text, m_font, color, {x, box.y, textWidth + 2, box.height});
}

}  // namespace X
