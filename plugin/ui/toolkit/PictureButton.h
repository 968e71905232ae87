// A picture button: a background strip picture with normal, hover, pressed and disabled states, a
// text, and Click on a release over it. UI thread.
#pragma once

#include "ui/toolkit/Colors.h"
#include "ui/toolkit/Control.h"
#include "ui/toolkit/Font.h"

namespace X {

class PictureButton : public Control {
public:
    enum class State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    PictureButton(std::string name, int stripPicture, std::u16string text = {});

    void SetText(std::u16string text);
    const std::u16string& Text() const { return m_text; }
    void SetTextColor(uint32_t argb, uint32_t disabledArgb);
    void SetFont(const Font& font);
    void SetNineGrid(const Edges& nine) { m_nine = nine; }
    // A picture drawn left of the text (an icon), or 0.
    void SetIcon(int pictureId) { m_icon = pictureId; }
    State CurrentState() const;

    bool TakesPointer() const override { return true; }
    void OnPress(Point) override;
    void OnDrag(Point point) override;
    void OnRelease(Point, bool inside) override;
    void Paint(Canvas& canvas) override;

private:
    int m_strip;
    std::u16string m_text;
    uint32_t m_textColor = Colors::kWhite;
    uint32_t m_disabledTextColor = Colors::kWhite;
    Font m_font;
    Edges m_nine;
    int m_icon = 0;
    bool m_pressed = false;
    bool m_pressedInside = false;
};

}  // namespace X
