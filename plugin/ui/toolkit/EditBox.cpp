/*
 * Maps keys and the pointer onto an EditModel and paints the frame, icon, cue or text, selection
 * and caret. Positions in the text become pixel columns through caret stops measured for the shown
 * string and cached until that string changes. With a password, one dot is shown per character, so
 * each conversion between a text index and a dot index skips low surrogates. Paint calls
 * ScrollToCaret, so the scroll offset is brought up to date at paint time, just before the text is
 * drawn.
 */
#include "ui/toolkit/EditBox.h"

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/toolkit/StripPicture.h"
#include "ui/toolkit/Window.h"

namespace X {

namespace {

constexpr int kIconWidth = 16;
constexpr int kIconGap = 8;

bool IsDown(UINT key) {
    // The high bit of GetKeyState is set while the key is down, as seen at the time of the current
    // message.
    return (GetKeyState(static_cast<int>(key)) & 0x8000) != 0;
}

}  // namespace

EditBox::EditBox(std::string name) : Control(std::move(name)) {
    SetCursor(IDC_IBEAM);
    const int ring = Pictures::kEditRing;
    SetPadding({10 + ring, ring, 10 + ring, ring});
}

void EditBox::SetText(std::u16string text) {
    m_model.SetText(std::move(text));
    Changed(true);
}

void EditBox::SetCueText(std::u16string cue) {
    m_cue = std::move(cue);
    Invalidate();
}

void EditBox::SetPassword(bool password) {
    m_model.SetPassword(password);
    Invalidate();
}

void EditBox::SetError(bool error) {
    m_error = error;
    Invalidate();
}

void EditBox::SetIcon(int pictureId) {
    m_icon = pictureId;
    Invalidate();
}

void EditBox::MoveCaretToEnd() {
    // Moving without extending places both caret and anchor at the end, which clears any
    // selection.
    m_model.MoveTo(m_model.Text().size(), false);
    Invalidate();
}

void EditBox::SetTextColor(uint32_t argb) {
    m_textColor = argb;
    Invalidate();
}

std::u16string EditBox::ShownText() const {
    if (m_model.Text().empty()) {
        return m_cue;
    }
    return m_model.Shown();
}

Rect EditBox::TextBox() const {
    Rect box = ContentBounds();
    if (m_icon != 0) {
        box.x += kIconWidth + kIconGap;
        box.width -= kIconWidth + kIconGap;
    }
    return box;
}

const std::vector<int>& EditBox::ShownStops() const {
    std::u16string shown = m_model.Shown();
    // An empty stop list forces the first measurement even when the shown text is empty;
    // ScrollToCaret takes the last stop as the full width of the text.
    if (m_stops.empty() || shown != m_stopsText) {
        m_stops = Canvas::CaretStops(shown, m_font);
        m_stopsText = std::move(shown);
    }
    return m_stops;
}

// The caret position in the shown text: a password shows one dot per character, not per unit.
int EditBox::ShownCaretX(size_t index) const {
    const std::vector<int>& stops = ShownStops();
    const std::u16string& text = m_model.Text();
    if (!m_model.IsPassword()) {
        // An index past the last stop is held to the last one.
        return stops[std::min(index, stops.size() - 1)];
    }
    // Counts the characters before the index; for a followed by a surrogate pair (three units),
    // index 3 gives 2 dots.
    size_t dots = 0;
    for (size_t i = 0; i < index && i < text.size(); ++i) {
        dots += text[i] >= 0xDC00 && text[i] <= 0xDFFF ? 0 : 1;
    }
    return stops[std::min(dots, stops.size() - 1)];
}

size_t EditBox::IndexAt(Point point) const {
    // Converts to a column relative to the text box, then adds the scroll offset to reach the
    // column within the whole text.
    const int x = point.x - TextBox().x + m_scroll;
    if (!m_model.IsPassword()) {
        return Canvas::IndexAtX(m_model.Text(), m_font, x);
    }
    const size_t dot = Canvas::IndexAtX(m_model.Shown(), m_font, x);
    const std::u16string& text = m_model.Text();
    // Walks the units until as many dots are counted as the dot index; MoveTo's clamp then keeps
    // the caret off the middle of a surrogate pair.
    size_t index = 0;
    for (size_t dots = 0; index < text.size() && dots < dot; ++index) {
        dots += text[index] >= 0xDC00 && text[index] <= 0xDFFF ? 0 : 1;
    }
    return index;
}

void EditBox::OnPress(Point point) {
    // Shift with a press extends from the existing anchor; otherwise the press sets a new anchor.
    m_model.MoveTo(IndexAt(point), IsDown(VK_SHIFT));
    Invalidate();
}

void EditBox::OnDrag(Point point) {
    // A drag always extends, so the anchor stays where the press left it.
    m_model.MoveTo(IndexAt(point), true);
    Invalidate();
}

bool EditBox::OnKey(UINT key) {
    const bool shift = IsDown(VK_SHIFT);
    const bool control = IsDown(VK_CONTROL);
    bool changed = false;
    switch (key) {
        case VK_LEFT:
            m_model.MoveLeft(shift);
            break;
        case VK_RIGHT:
            m_model.MoveRight(shift);
            break;
        case VK_HOME:
            m_model.MoveTo(0, shift);
            break;
        case VK_END:
            m_model.MoveTo(m_model.Text().size(), shift);
            break;
        case VK_BACK:
            changed = m_model.Backspace();
            break;
        case VK_DELETE:
            changed = m_model.Delete();
            break;
        case VK_TAB:
            // Tab is handled only when there is a next box that is live and a window; otherwise
            // false returns the key unused.
            if (m_next == nullptr || !m_next->IsLive() || GetWindow() == nullptr) {
                return false;
            }
            GetWindow()->SetFocusControl(m_next);
            return true;
        default:
            // Without Control held, any key not listed above is left unused; the model sees typed
            // characters only through OnChar.
            if (!control) {
                return false;
            }
            if (key == 'A') {
                m_model.SelectAll();
            } else if (key == 'C') {
                m_model.Copy();
            } else if (key == 'X') {
                changed = m_model.Cut();
            } else if (key == 'V') {
                changed = m_model.Paste();
            } else {
                return false;
            }
            break;
    }
    // Movement keys still lead to a repaint; TextChanged is raised only when the text changed.
    Changed(changed);
    return true;
}

void EditBox::OnChar(char16_t unit) {
    // One UTF-16 unit per call; the model drops control characters and applies the length limit.
    Changed(m_model.Insert(std::u16string_view(&unit, 1)));
}

void EditBox::OnFocus(bool focused) {
    m_focused = focused;
    if (focused) {
        // Gaining the focus selects all the text.
        m_model.SelectAll();
    }
    Invalidate();
}

void EditBox::Changed(bool textChanged) {
    Invalidate();
    if (textChanged) {
        Raise(EventKind::TextChanged);
    }
}

// The text moves so that the caret stays inside the box.
void EditBox::ScrollToCaret(const Rect& box) {
    const int caret = ShownCaretX(m_model.Caret());
    const int full = ShownStops().back();
    // Keeps 2 pixels for the caret at the right; width 100 with the caret at 150 and a scroll of 0
    // gives 52, and a full width of 160 keeps that, since min(52, 62) is 52.
    if (caret - m_scroll > box.width - 2) {
        m_scroll = caret - box.width + 2;
    } else if (caret < m_scroll) {
        m_scroll = caret;
    }
    // No empty room at the end while the text could fill it.
    m_scroll = std::max(0, std::min(m_scroll, full - box.width + 2));
}

void EditBox::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    // The error frame wins over the focus frame.
    const int frame = m_error ? 2 : m_focused ? 1 : 0;
    DrawStripFrame(canvas, Pictures::kEditFrame, 3, frame, Bounds(), Pictures::kEditGrid);
    const Rect content = ContentBounds();
    if (m_icon != 0) {
        if (auto icon = LoadPicture(m_icon)) {
            canvas.DrawImage(*icon, {content.x, content.y + (content.height - 16) / 2, 16, 16});
        }
    }
    const Rect box = TextBox();
    ScrollToCaret(box);
    // Measuring fixed sample text keeps the line at the same height and top whatever the content,
    // including while the box is empty.
    const Size line = Canvas::MeasureText(u"Ag", m_font);
    const int top = box.y + (box.height - line.height) / 2;
    canvas.Save();
    // The clip keeps scrolled text and the selection off the frame and icon; the caret is drawn
    // after Restore, so it may sit in the inset.
    canvas.ClipTo(box);
    if (m_model.Text().empty()) {
        // The cue stays until something is typed, behind the caret of a focused box.
        canvas.DrawTextAt(m_cue, m_font, Colors::kCueText, {box.x, top});
    } else {
        if (m_focused && m_model.HasSelection()) {
            const int from = ShownCaretX(m_model.SelectionStart()) - m_scroll;
            // A selection to the end covers the last glyph's reach too.
            const int to = ShownCaretX(m_model.SelectionEnd()) - m_scroll +
                           (m_model.SelectionEnd() == m_model.Text().size() ? 1 : 0);
            canvas.FillRect({box.x + from, top, to - from, line.height}, Colors::kSelection);
        }
        canvas.DrawTextAt(m_model.Shown(), m_font, m_textColor, {box.x - m_scroll, top});
    }
    canvas.Restore();
    // The caret is drawn only while focused and live, that is with every ancestor visible and
    // enabled.
    if (m_focused && IsLive()) {
        canvas.FillRect({CaretColumn(box), top, 1, line.height}, kTextColor);
    }
}

// The font's glyphs reach to the ends of their advances: a caret before the first or after the
// last one keeps a blank column from it, in the box's inset or the room kept at the end.
int EditBox::CaretColumn(const Rect& box) const {
    const size_t caret = m_model.Caret();
    const int x = box.x + ShownCaretX(caret) - m_scroll;
    // A caret at 0 is drawn 2 pixels left, into the inset, and a caret at the end 1 pixel right,
    // inside the 2 pixels ScrollToCaret keeps.
    if (caret == 0) {
        return x - 2;
    }
    return caret == m_model.Text().size() ? x + 1 : x;
}

}  // namespace X
