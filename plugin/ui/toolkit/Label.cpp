/*
 * A text control whose setters store a value and invalidate, so the next Paint uses it. Paint
 * draws the control background first, then the text inside the content bounds, either broken into
 * lines or as a single line.
 */
#include "ui/toolkit/Label.h"

#include "nimbo/Display.h"

namespace X {

Label::Label(std::string name, std::u16string text)
    : Control(std::move(name)), m_text(std::move(text)) {}

void Label::SetText(std::u16string text) {
    m_text = std::move(text);
    Invalidate();
}

void Label::SetColor(uint32_t argb) {
    m_color = argb;
    Invalidate();
}

void Label::SetFont(const Font& font) {
    m_font = font;
    Invalidate();
}

void Label::SetAlign(TextAlign align) {
    m_align = align;
    Invalidate();
}

void Label::SetClickable(bool clickable) {
    // Clickability changes only the cursor and TakesPointer, not the look, so no repaint is
    // requested.
    m_clickable = clickable;
    SetCursor(clickable ? IDC_HAND : IDC_ARROW);
}

void Label::SetWrap(bool wrap) {
    m_wrap = wrap;
    Invalidate();
}

void Label::OnRelease(Point, bool inside) {
    // A release outside the label, or on a label that is not clickable, raises nothing.
    if (inside && m_clickable) {
        Raise(EventKind::Click);
    }
}

void Label::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    if (m_wrap) {
        canvas.DrawWrapped(m_text, m_font, m_color, ContentBounds(), m_align);
    } else {
        canvas.DrawText(m_text, m_font, m_color, ContentBounds(), m_align);
    }
}

}  // namespace X
