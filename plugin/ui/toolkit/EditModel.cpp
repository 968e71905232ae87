/*
 * Holds UTF-16 text with a caret and an anchor, the selection lying between them in either order.
 * Each edit first removes the selection and then acts at the caret, leaving caret and anchor
 * equal. Movement goes through Clamp, which holds indices inside the text and off the middle of a
 * surrogate pair. The length limit counts UTF-16 units. While the password flag is set, no text is
 * copied to the clipboard.
 */
#include "ui/toolkit/EditModel.h"

#include <algorithm>

#include "nimbo/Display.h"

namespace X {

namespace {

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

void EditModel::SetText(std::u16string text) {
    m_text = std::move(text);
    // Text over the limit is cut to the limit, then caret and anchor go to its end with nothing
    // selected.
    if (m_maxLength != 0 && m_text.size() > m_maxLength) {
        m_text.resize(m_maxLength);
    }
    m_caret = m_anchor = m_text.size();
}

std::u16string EditModel::Shown() const {
    if (!m_password) {
        return m_text;
    }
    size_t characters = 0;
    // Each surrogate pair counts once, because its low half adds no dot.
    for (char16_t unit : m_text) {
        characters += IsLowSurrogate(unit) ? 0 : 1;
    }
    return std::u16string(characters, kPasswordDot);
}

size_t EditModel::Clamp(size_t index) const {
    // For a followed by a surrogate pair, index 2 falls between the halves and becomes 1.
    index = std::min(index, m_text.size());
    // Never between the halves of a surrogate pair.
    if (index > 0 && index < m_text.size() && IsLowSurrogate(m_text[index])) {
        --index;
    }
    return index;
}

bool EditModel::DeleteSelection() {
    if (!HasSelection()) {
        return false;
    }
    const size_t start = SelectionStart();
    m_text.erase(start, SelectionEnd() - start);
    m_caret = m_anchor = start;
    return true;
}

bool EditModel::Insert(std::u16string_view typed) {
    std::u16string accepted;
    // Filtering happens before the selection is deleted, so typing only control characters over a
    // selection still removes it and returns true.
    for (char16_t unit : typed) {
        // Control characters and line breaks have no place in a one-line box.
        if (unit >= 0x20 && unit != 0x7F) {
            accepted.push_back(unit);
        }
    }
    const bool deleted = DeleteSelection();
    if (m_maxLength != 0) {
        // The room is measured after the deletion, so replacing a selection frees space: with a
        // limit of 5, five units of text and 2 selected, pasting xyz keeps xy.
        const size_t room = m_maxLength > m_text.size() ? m_maxLength - m_text.size() : 0;
        accepted.resize(std::min(accepted.size(), room));
    }
    if (accepted.empty()) {
        return deleted;
    }
    m_text.insert(m_caret, accepted);
    m_caret = m_anchor = m_caret + accepted.size();
    return true;
}

bool EditModel::Backspace() {
    if (DeleteSelection()) {
        return true;
    }
    if (m_caret == 0) {
        return false;
    }
    // When the unit before the caret is a low surrogate, its high half is erased with it.
    size_t start = m_caret - 1;
    if (start > 0 && IsLowSurrogate(m_text[start])) {
        --start;
    }
    m_text.erase(start, m_caret - start);
    m_caret = m_anchor = start;
    return true;
}

bool EditModel::Delete() {
    if (DeleteSelection()) {
        return true;
    }
    if (m_caret >= m_text.size()) {
        return false;
    }
    // The caret stays in place, and a following low surrogate goes together with its high half.
    size_t end = m_caret + 1;
    if (end < m_text.size() && IsLowSurrogate(m_text[end])) {
        ++end;
    }
    m_text.erase(m_caret, end - m_caret);
    return true;
}

void EditModel::Copy() const {
    // A password never leaves the box.
    if (HasSelection() && !m_password) {
        nimbo::SetClipboardText(m_text.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
    }
}

bool EditModel::Cut() {
    // With a password, nothing is copied or deleted and the result is false.
    if (m_password) {
        return false;
    }
    Copy();
    return DeleteSelection();
}

bool EditModel::Paste() {
    // The pasted text goes through Insert's filter, so line breaks and other control characters
    // are dropped.
    return Insert(nimbo::GetClipboardText());
}

void EditModel::MoveTo(size_t index, bool extend) {
    m_caret = Clamp(index);
    if (!extend) {
        m_anchor = m_caret;
    }
}

void EditModel::MoveLeft(bool extend) {
    // Without Shift, a selection collapses to its start and the caret does not step further.
    if (HasSelection() && !extend) {
        MoveTo(SelectionStart(), false);
        return;
    }
    MoveTo(m_caret == 0 ? 0 : m_caret - 1, extend);
}

void EditModel::MoveRight(bool extend) {
    if (HasSelection() && !extend) {
        MoveTo(SelectionEnd(), false);
        return;
    }
    // Steps over the low half, so the caret lands after the whole pair.
    size_t next = std::min(m_caret + 1, m_text.size());
    if (next < m_text.size() && IsLowSurrogate(m_text[next])) {
        ++next;
    }
    MoveTo(next, extend);
}

void EditModel::SelectAll() {
    m_anchor = 0;
    m_caret = m_text.size();
}

}  // namespace X
