// A link: text in a normal colour and a hover colour (underlined on hover), the hand cursor and
// Click on a release over it. UI thread.
#pragma once

#include "ui/toolkit/Colors.h"
#include "ui/toolkit/Control.h"
#include "ui/toolkit/Font.h"

namespace X {

class Link : public Control {
public:
    Link(std::string name, std::u16string text);

    void SetText(std::u16string text);
    const std::u16string& Text() const { return m_text; }
    void SetColors(uint32_t normal, uint32_t hover);
    void SetFont(const Font& font);
    uint32_t CurrentColor() const { return IsHovered() ? m_hover : m_normal; }

    bool TakesPointer() const override { return true; }
    void OnRelease(Point, bool inside) override;
    void Paint(Canvas& canvas) override;

private:
    std::u16string m_text;
    uint32_t m_normal = Colors::kAccent;
    uint32_t m_hover = Colors::kAccentHover;
    Font m_font;
};

}  // namespace X
