// The tooltip popup: a small layered tool window over every other window, a white rounded body
// with the menus' soft shadow and the hint's text, shown below the pointer (above it when the work
// area ends there) without taking the focus. It never takes the pointer: it is placed away from
// it. User-interface thread; the object owns its display window.
#pragma once

#include <string>

#include "ui/toolkit/Window.h"

namespace X {

class TooltipWnd final : public Window {
public:
    // Longer texts wrap at this width.
    static constexpr int kMaxTextWidth = 260;
    // From the pointer's hot spot down to the body, past the arrow's shape.
    static constexpr int kPointerGap = 20;

    TooltipWnd();

    // Shows text near the pointer at a screen point, inside the work area of its monitor; false
    // without a display.
    bool ShowAt(HWND owner, const std::u16string& text, Point pointer);
    const std::u16string& Text() const { return m_text; }

    // Where the window goes for a body of this outer size: below the pointer, else above it,
    // moved left or right into the work area. Pure.
    static Rect PlaceNear(Point pointer, Size window, const Rect& work);

private:
    std::u16string m_text;
    class Label* m_label = nullptr;
};

}  // namespace X
