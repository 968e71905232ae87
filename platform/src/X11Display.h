// The x11 back end: one override-redirect X window with a 32-bit ARGB visual per display window,
// its picture put whole on every change and on exposure, the X connection polled together with
// the opening thread's message queue (through the queue's wake descriptor), X input routed into
// window messages posted to that thread. Lives on the thread that opened it; its window maps are
// also read by the pump, on the same thread.
#pragma once

#include <memory>
#include <string>

#include "DisplayBackend.h"

namespace nimbo::detail {

class X11Display final : public DisplayBackend {
public:
    // null with a reason when $DISPLAY cannot be opened or offers no 32-bit visual.
    static std::unique_ptr<X11Display> Open(std::string& error);
    ~X11Display() override;

    DisplayKind Kind() const override { return DisplayKind::X11; }
    void Create(HWND hwnd, const RECT& rect, DWORD exStyle) override;
    void Destroy(HWND hwnd) override;
    void Place(HWND hwnd, const RECT& rect) override;
    void Show(HWND hwnd, bool visible) override;
    void Raise(HWND hwnd) override;
    void Focus(HWND hwnd) override;
    void Present(HWND hwnd, const DisplaySurface& surface) override;
    void ShowCursor(HWND hwnd, uintptr_t shape) override;
    void Screen(RECT& monitor, RECT& work) const override;

private:
    struct Connection;
    explicit X11Display(std::unique_ptr<Connection> connection);
    // Reads every event Xlib has or the socket holds; true when any was routed.
    bool Pump();

    std::unique_ptr<Connection> m_connection;
};

}  // namespace nimbo::detail
