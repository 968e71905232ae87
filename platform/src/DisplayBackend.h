// What a display back end does for the display's windows: native windows, their place, visibility
// and picture, the cursor shape and the screen. The display's window table calls it under its own
// lock on the thread that opened the display; a back end never calls a window procedure.
#pragma once

#include <cstdint>

#include "nimbo/Display.h"

namespace nimbo::detail {

struct DisplaySurface {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    BYTE alpha = 255;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual DisplayKind Kind() const = 0;
    virtual void Create(HWND hwnd, const RECT& rect, DWORD exStyle) = 0;
    virtual void Destroy(HWND hwnd) = 0;
    virtual void Place(HWND hwnd, const RECT& rect) = 0;
    virtual void Show(HWND hwnd, bool visible) = 0;
    virtual void Raise(HWND hwnd) = 0;
    virtual void Focus(HWND hwnd) = 0;
    virtual void Present(HWND hwnd, const DisplaySurface& surface) = 0;
    virtual void ShowCursor(HWND hwnd, uintptr_t shape) = 0;
    virtual void Screen(RECT& monitor, RECT& work) const = 0;
};

}  // namespace nimbo::detail
