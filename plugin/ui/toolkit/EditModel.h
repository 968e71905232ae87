// The text of an edit box and what typing does to it: caret, selection, insertion, deletion,
// movement, the password form shown and the clipboard's cut, copy and paste. Pure apart from the
// clipboard; UI thread.
#pragma once

#include <cstddef>
#include <string>

namespace X {

class EditModel {
public:
    static constexpr char16_t kPasswordDot = u'\u25CF';

    void SetText(std::u16string text);
    const std::u16string& Text() const { return m_text; }
    void SetPassword(bool password) { m_password = password; }
    bool IsPassword() const { return m_password; }
    // 0: no limit.
    void SetMaxLength(size_t maxLength) { m_maxLength = maxLength; }

    // What the box shows: the text, or one dot per character of a password.
    std::u16string Shown() const;
    size_t Caret() const { return m_caret; }
    size_t SelectionStart() const { return std::min(m_anchor, m_caret); }
    size_t SelectionEnd() const { return std::max(m_anchor, m_caret); }
    bool HasSelection() const { return m_anchor != m_caret; }

    // Each gives true when the text changed.
    bool Insert(std::u16string_view typed);
    bool Backspace();
    bool Delete();
    bool Cut();
    bool Paste();
    void Copy() const;

    // extend: keep the anchor (Shift held).
    void MoveTo(size_t index, bool extend);
    void MoveLeft(bool extend);
    void MoveRight(bool extend);
    void SelectAll();

private:
    bool DeleteSelection();
    size_t Clamp(size_t index) const;

    std::u16string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    size_t m_maxLength = 0;
    bool m_password = false;
};

}  // namespace X
