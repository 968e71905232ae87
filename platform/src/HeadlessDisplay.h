// The headless back end: no native windows at all; the window table keeps every picture in memory
// and input comes from InjectPointer, InjectKey and InjectText. Only the screen is its own.
#pragma once

#include "DisplayBackend.h"

namespace nimbo::detail {

class HeadlessDisplay final : public DisplayBackend {
public:
    HeadlessDisplay();

    DisplayKind Kind() const override { return DisplayKind::Headless; }
    void Create(HWND, const RECT&, DWORD) override {}
    void Destroy(HWND) override {}
    void Place(HWND, const RECT&) override {}
    void Show(HWND, bool) override {}
    void Raise(HWND) override {}
    void Focus(HWND) override {}
    void Present(HWND, const DisplaySurface&) override {}
    void ShowCursor(HWND, uintptr_t) override {}
    void Screen(RECT& monitor, RECT& work) const override;

    void SetScreen(const RECT& monitor, const RECT& work);

private:
    RECT m_monitor;
    RECT m_work;
};

}  // namespace nimbo::detail
