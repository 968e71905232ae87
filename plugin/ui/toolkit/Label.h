// A text label: one line of text in a colour and font; a clickable label raises Click and shows
// the hand cursor. UI thread.
#pragma once

#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/Control.h"
#include "ui/toolkit/Font.h"

namespace X {

class Label : public Control {
public:
    explicit Label(std::string name, std::u16string text = {});

    void SetText(std::u16string text);
    const std::u16string& Text() const { return m_text; }
    void SetColor(uint32_t argb);
    uint32_t Color() const { return m_color; }
    void SetFont(const Font& font);
    void SetAlign(TextAlign align);
    void SetClickable(bool clickable);
    // Lines broken to the width instead of one cut line.
    void SetWrap(bool wrap);

    bool TakesPointer() const override { return m_clickable; }
    void OnRelease(Point, bool inside) override;
    void Paint(Canvas& canvas) override;

private:
    std::u16string m_text;
    uint32_t m_color = Colors::kText;
    Font m_font;
    TextAlign m_align = TextAlign::Left;
    bool m_clickable = false;
    bool m_wrap = false;
};

}  // namespace X
