// The message box drawn by the toolkit: a caption, an icon by the box's type, the text broken to
// the box's width and the buttons of its button set; it runs modally and ends with the chosen
// button's number (the declining button for Escape and the close button). It can be dragged only
// in its top 35 pixels outside the right-most 80. UI thread.
#pragma once

#include <string>
#include <vector>

#include "nimbo/WinTypes.h"
#include "ui/toolkit/Window.h"

namespace X {

class MessageBoxWnd final : public Window {
public:
    static constexpr int kWidth = 380;
    static constexpr int kDragHeight = 35;
    static constexpr int kNoDragRight = 80;

    MessageBoxWnd(std::u16string text, std::u16string caption, UINT type);

    // Creates the box over owner, centred, ready to show; false without a display.
    bool Build(HWND owner);
    // The presenter the platform's MessageBoxW calls while the toolkit has a real display.
    static int Present(HWND owner, std::u16string_view text, std::u16string_view caption,
                       UINT type);
    // The buttons' numbers, in the order shown.
    const std::vector<int>& Buttons() const { return m_buttons; }

protected:
    void OnCreate() override;
    void OnEvent(const Event& event) override;
    void OnCloseRequest() override;
    bool OnDefaultKey() override;
    bool IsDragArea(Point point) const override;

private:
    int Height() const;

    std::u16string m_text;
    std::u16string m_caption;
    UINT m_type;
    std::vector<int> m_buttons;
};

}  // namespace X
