// The display functions: window place and picture, focus, capture, cursor, monitor, input
// injection and the clipboard, all on the process's display window table.
#include "nimbo/Display.h"

#include <cairo.h>

#include <memory>

#include "DisplayWindows.h"
#include "PixelAlpha.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

using nimbo::detail::DisplayWindows;

namespace {

// Injected input is sent, so each window procedure runs before the Inject call returns.
constexpr auto kSend = DisplayWindows::Delivery::Send;
// The one monitor the display knows.
const HMONITOR kMonitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1));

// Deleter for the unique_ptr, so the cairo surface is destroyed on every return path of
// SaveWindowPng.
struct SurfaceCloser {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The failure for a window that is not in the display table.
BOOL FailNotDisplayed() {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

}  // namespace

// The insert-after window is ignored, so z-order only ever moves by raising. SWP_SHOWWINDOW
// activates unless SWP_NOACTIVATE is also given. Without SWP_NOZORDER the window is raised to the
// front of its layer.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) {
    auto& windows = DisplayWindows::Instance();
    std::optional<POINT> position;
    std::optional<SIZE> size;
    if ((flags & SWP_NOMOVE) == 0) {
        position = POINT{x, y};
    }
    if ((flags & SWP_NOSIZE) == 0) {
        size = SIZE{width, height};
    }
    if (!windows.SetRect(hwnd, position, size)) {
        return FailNotDisplayed();
    }
    if ((flags & SWP_SHOWWINDOW) != 0) {
        windows.Show(hwnd, true, (flags & SWP_NOACTIVATE) == 0);
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        windows.Show(hwnd, false, false);
    }
    if ((flags & SWP_NOZORDER) == 0) {
        windows.Raise(hwnd);
    }
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    // A null rect fails with the same error as an unknown window.
    if (rect == nullptr || !DisplayWindows::Instance().GetRect(hwnd, *rect)) {
        return FailNotDisplayed();
    }
    return TRUE;
}

// Every command but SW_HIDE shows the window, and only SW_SHOW activates it. The return is the
// previous visibility; an unknown window gives FALSE without setting the last error.
BOOL ShowWindow(HWND hwnd, int command) {
    const auto previous =
        DisplayWindows::Instance().Show(hwnd, command != SW_HIDE, command == SW_SHOW);
    return previous.value_or(false) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    return DisplayWindows::Instance().IsVisible(hwnd).value_or(false) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call; an unknown window also gives FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    return DisplayWindows::Instance().Enable(hwnd, enable != FALSE).value_or(false) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    return DisplayWindows::Instance().IsEnabled(hwnd).value_or(false) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
    return DisplayWindows::Instance().SetFocus(hwnd);
}

HWND GetFocus() {
    return DisplayWindows::Instance().Focus();
}

// A window that is not displayed fails without setting the last error; otherwise focus moves and
// its messages are sent before returning.
BOOL SetForegroundWindow(HWND hwnd) {
    if (!DisplayWindows::Instance().IsDisplayed(hwnd)) {
        return FALSE;
    }
    DisplayWindows::Instance().SetFocus(hwnd);
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    return DisplayWindows::Instance().SetCapture(hwnd);
}

BOOL ReleaseCapture() {
    return DisplayWindows::Instance().ReleaseCapture() ? TRUE : FALSE;
}

HWND GetCapture() {
    return DisplayWindows::Instance().Capture();
}

// No resource is loaded: the handle is the name pointer's value. A predefined id given as the name
// comes back unchanged, and SetCursor hands it on as the shape.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    return reinterpret_cast<HCURSOR>(const_cast<char16_t*>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
    return reinterpret_cast<HCURSOR>(
        DisplayWindows::Instance().SetCursor(reinterpret_cast<uintptr_t>(cursor)));
}

HCURSOR GetCursor() {
    return reinterpret_cast<HCURSOR>(DisplayWindows::Instance().Cursor());
}

// The position is the last one routed through the display table, not a query of the back end.
BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) {
        return FALSE;
    }
    *point = DisplayWindows::Instance().CursorPos();
    return TRUE;
}

// Only Shift and Control are tracked. A down key gives the high bit (negative as int16_t),
// otherwise 0; the toggle bit is never set.
int16_t GetKeyState(int virtualKey) {
    return DisplayWindows::Instance().IsKeyDown(static_cast<UINT>(virtualKey))
               ? static_cast<int16_t>(0x8000)
               : 0;
}

// A single monitor: the point, window and flags are ignored.
HMONITOR MonitorFromPoint(POINT, DWORD) {
    return kMonitor;
}

HMONITOR MonitorFromWindow(HWND, DWORD) {
    return kMonitor;
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    // cbSize must match exactly, so a larger MONITORINFOEX-style struct is refused.
    if (monitor != kMonitor || info == nullptr || info->cbSize != sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DisplayWindows::Instance().Screen(info->rcMonitor, info->rcWork);
    // Marks the one monitor as the primary one.
    info->dwFlags = 1;
    return TRUE;
}

namespace nimbo {

bool OpenDisplay(DisplayKind kind, std::string* error) {
    return DisplayWindows::Instance().Open(kind, error);
}

DisplayKind GetDisplayKind() {
    return DisplayWindows::Instance().Kind();
}

const char* DisplayKindName(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::Headless:
            return "headless";
        case DisplayKind::X11:
            return "x11";
        // None and any unknown value both map to "none".
        default:
            return "none";
    }
}

// Reverse of DisplayKindName by exact, case-sensitive match: "X11" fails, and kind is left
// untouched on failure.
bool ParseDisplayKind(const std::string& text, DisplayKind& kind) {
    for (DisplayKind candidate : {DisplayKind::Headless, DisplayKind::X11, DisplayKind::None}) {
        if (text == DisplayKindName(candidate)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

void CloseDisplay() {
    DisplayWindows::Instance().Close();
}

BOOL UpdateLayeredWindowPixels(HWND hwnd, const uint32_t* pixels, int width, int height, int stride,
                               BYTE alpha) {
    // Bad pixel arguments and an unknown window both report ERROR_INVALID_WINDOW_HANDLE.
    return DisplayWindows::Instance().Present(hwnd, pixels, width, height, stride, alpha)
               ? TRUE
               : FailNotDisplayed();
}

bool GetWindowPixels(HWND hwnd, std::vector<uint32_t>& pixels, int& width, int& height,
                     BYTE& alpha) {
    return DisplayWindows::Instance().Pixels(hwnd, pixels, width, height, alpha);
}

bool SaveWindowPng(HWND hwnd, const std::string& path) {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    BYTE alpha = 255;
    // Fails for a window that has never been presented, since there is no picture to save.
    if (!GetWindowPixels(hwnd, pixels, width, height, alpha)) {
        return false;
    }
    // The window's constant alpha is folded into the copied pixels. The stride of width * 4
    // matches the packed rows that Pixels returns.
    nimbo::detail::ApplyAlpha(pixels, alpha);
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                            CAIRO_FORMAT_ARGB32, width, height, width * 4));
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void SetHeadlessScreen(const RECT& monitor, const RECT& work) {
    DisplayWindows::Instance().SetHeadlessScreen(monitor, work);
}

void InjectPointer(UINT message, POINT screen, int wheelDelta) {
    // With no hint, the target is the capture holder or else the window hit at the screen point.
    DisplayWindows::Instance().RoutePointer(nullptr, message, screen, wheelDelta, kSend);
}

void InjectKey(UINT virtualKey, bool down) {
    DisplayWindows::Instance().RouteKey(virtualKey, down, kSend);
}

void InjectText(const std::u16string& text) {
    // One WM_CHAR per UTF-16 unit, so a surrogate pair arrives as two messages.
    for (char16_t unit : text) {
        DisplayWindows::Instance().RouteChar(unit, kSend);
    }
}

HWND WindowFromScreenPoint(POINT screen) {
    return DisplayWindows::Instance().WindowAt(screen);
}

void SetClipboardText(const std::u16string& text) {
    // The text is held only in the display table.
    DisplayWindows::Instance().SetClipboard(text);
}

std::u16string GetClipboardText() {
    return DisplayWindows::Instance().Clipboard();
}

}  // namespace nimbo
