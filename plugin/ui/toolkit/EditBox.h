// An edit box: a frame picture (normal, focus, error), inner spacing, cue text shown while empty,
// an optional password style (one dot per character), a caret with selection, the clipboard, Tab
// to a next box and TextChanged on every change of the text. Typing is in EditModel; this class
// maps keys and the pointer onto it and paints. UI thread.
#pragma once

#include <vector>

#include "ui/toolkit/Control.h"
#include "ui/toolkit/EditModel.h"
#include "ui/toolkit/Font.h"

namespace X {

class EditBox : public Control {
public:
    static constexpr uint32_t kTextColor = 0xFF333333;

    explicit EditBox(std::string name);

    void SetText(std::u16string text);
    const std::u16string& Text() const { return m_model.Text(); }
    void SetCueText(std::u16string cue);
    const std::u16string& CueText() const { return m_cue; }
    void SetPassword(bool password);
    void SetMaxLength(size_t maxLength) { m_model.SetMaxLength(maxLength); }
    void MoveCaretToEnd();
    // Tab moves the focus there instead of to the next control in order.
    void SetNext(EditBox* next) { m_next = next; }
    void SetError(bool error);
    void SetIcon(int pictureId);
    // The colour of the text (not of the cue text); kTextColor unless set.
    void SetTextColor(uint32_t argb);
    uint32_t TextColor() const { return m_textColor; }
    const EditModel& Model() const { return m_model; }
    bool HasFocus() const { return m_focused; }
    // What the box shows now: the text (or dots), or the cue text while empty.
    std::u16string ShownText() const;

    bool IsFocusable() const override { return true; }
    bool TakesPointer() const override { return true; }
    void OnPress(Point point) override;
    void OnDrag(Point point) override;
    bool OnKey(UINT key) override;
    void OnChar(char16_t unit) override;
    void OnFocus(bool focused) override;
    void Paint(Canvas& canvas) override;

private:
    Rect TextBox() const;
    size_t IndexAt(Point point) const;
    int ShownCaretX(size_t index) const;
    // The column the caret is drawn in, for the text box box.
    int CaretColumn(const Rect& box) const;
    const std::vector<int>& ShownStops() const;
    void Changed(bool textChanged);
    void ScrollToCaret(const Rect& box);

    EditModel m_model;
    std::u16string m_cue;
    EditBox* m_next = nullptr;
    Font m_font;
    int m_icon = 0;
    int m_scroll = 0;
    uint32_t m_textColor = kTextColor;
    bool m_focused = false;
    bool m_error = false;
    // The caret stops of the shown text, measured again only when that text changes.
    mutable std::u16string m_stopsText;
    mutable std::vector<int> m_stops;
};

}  // namespace X
