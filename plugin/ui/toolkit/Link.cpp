/*
 * A link always shows the hand cursor and raises Click on a release inside it. Paint takes its
 * colour from CurrentColor, so the colour follows the hover state.
 */
#include "ui/toolkit/Link.h"

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"

namespace X {

Link::Link(std::string name, std::u16string text)
    : Control(std::move(name)), m_text(std::move(text)) {
    SetCursor(IDC_HAND);
}

void Link::SetText(std::u16string text) {
    m_text = std::move(text);
    Invalidate();
}

void Link::SetColors(uint32_t normal, uint32_t hover) {
    m_normal = normal;
    m_hover = hover;
    Invalidate();
}

void Link::SetFont(const Font& font) {
    m_font = font;
    Invalidate();
}

void Link::OnRelease(Point, bool inside) {
    if (inside) {
        Raise(EventKind::Click);
    }
}

void Link::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    // Paint works on a copy of the font, so the hover underline never reaches the stored font.
    Font font = m_font;
    font.underline = IsHovered();
    canvas.DrawText(m_text, font, CurrentColor(), ContentBounds());
}

}  // namespace X
