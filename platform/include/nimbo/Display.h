// Top-level layered windows on a display: position, visibility, a whole premultiplied ARGB surface
// per window, pointer and keyboard input as window messages, focus, capture, cursor shapes, the
// monitor's work area and a text clipboard, with the Win32 names where Win32 has one.
//
// The display. A process opens at most one display, on its user-interface thread, chosen by
// nimbo::OpenDisplay or else, on first use, by NIMBO_DISPLAY: "headless" keeps every surface in
// memory (tests, screenshots; input is injected), "x11" shows real windows with a 32-bit visual
// on $DISPLAY and polls the X connection together with that thread's message queue. Anything else,
// or a display that cannot be opened, means no display: windows stay message windows that nobody
// sees, and GetDisplayKind() says None so that callers can do without.
//
// Windows. A window created with WS_EX_LAYERED and no message-only parent is a display window from
// its creation until DestroyWindow. Its procedure receives WM_MOUSEMOVE, WM_LBUTTONDOWN/UP,
// WM_LBUTTONDBLCLK, WM_RBUTTONDOWN/UP, WM_MOUSEWHEEL (screen point), WM_MOUSELEAVE, WM_KEYDOWN/UP,
// WM_CHAR (one UTF-16 unit each), WM_SETFOCUS, WM_KILLFOCUS (wParam: the window that takes the
// focus) and WM_CAPTURECHANGED, with the Win32 parameters (client coordinates in lParam). Pressing
// a button on a window makes it the focus window. The display calls procedures only on the window's
// thread; the functions below may be called from the owner thread only, except the queries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;

inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr int WHEEL_DELTA = 120;

inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Cursor shapes; a cursor handle is the shape's number.
using HCURSOR = void*;
inline constexpr uintptr_t IDC_ARROW = 32512;
inline constexpr uintptr_t IDC_IBEAM = 32513;
inline constexpr uintptr_t IDC_WAIT = 32514;
inline constexpr uintptr_t IDC_SIZEALL = 32646;
inline constexpr uintptr_t IDC_HAND = 32649;

struct SIZE {
    LONG cx;
    LONG cy;
};

using HMONITOR = void*;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

NIMBO_EXTERN_C NIMBO_API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width,
                                           int height, UINT flags);
NIMBO_EXTERN_C NIMBO_API BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The previous visibility, as on Windows.
NIMBO_EXTERN_C NIMBO_API BOOL ShowWindow(HWND hwnd, int command);
NIMBO_EXTERN_C NIMBO_API BOOL IsWindowVisible(HWND hwnd);
NIMBO_EXTERN_C NIMBO_API BOOL EnableWindow(HWND hwnd, BOOL enable);
NIMBO_EXTERN_C NIMBO_API BOOL IsWindowEnabled(HWND hwnd);
// The focus window of the display (the active window); it receives the keys.
NIMBO_EXTERN_C NIMBO_API HWND SetFocus(HWND hwnd);
NIMBO_EXTERN_C NIMBO_API HWND GetFocus();
NIMBO_EXTERN_C NIMBO_API BOOL SetForegroundWindow(HWND hwnd);
NIMBO_EXTERN_C NIMBO_API HWND SetCapture(HWND hwnd);
NIMBO_EXTERN_C NIMBO_API BOOL ReleaseCapture();
NIMBO_EXTERN_C NIMBO_API HWND GetCapture();
NIMBO_EXTERN_C NIMBO_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Shows the shape over the window under the pointer (or the capture window).
NIMBO_EXTERN_C NIMBO_API HCURSOR SetCursor(HCURSOR cursor);
NIMBO_EXTERN_C NIMBO_API HCURSOR GetCursor();
NIMBO_EXTERN_C NIMBO_API BOOL GetCursorPos(POINT* point);
// The high bit is set while the key is down (VK_SHIFT and VK_CONTROL are tracked).
NIMBO_EXTERN_C NIMBO_API int16_t GetKeyState(int virtualKey);
NIMBO_EXTERN_C NIMBO_API HMONITOR MonitorFromPoint(POINT point, DWORD flags);
NIMBO_EXTERN_C NIMBO_API HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
NIMBO_EXTERN_C NIMBO_API BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);

namespace nimbo {

enum class DisplayKind { None, Headless, X11 };

// Opens the display of the process on the calling thread; false with a reason when it cannot
// (then there is no display). A second call while one is open changes nothing and says whether
// it is of that kind.
NIMBO_API bool OpenDisplay(DisplayKind kind, std::string* error);
// The display in use, opened from NIMBO_DISPLAY on the first call when none was opened.
NIMBO_API DisplayKind GetDisplayKind();
// "headless", "x11" or "none".
NIMBO_API const char* DisplayKindName(DisplayKind kind);
NIMBO_API bool ParseDisplayKind(const std::string& text, DisplayKind& kind);
// Destroys nothing: windows stay message windows. Owner thread of the display.
NIMBO_API void CloseDisplay();

// The window shows this picture from now on, at its position, at this size (premultiplied ARGB,
// native byte order, stride in bytes) multiplied by alpha. The pixels are copied.
NIMBO_API BOOL UpdateLayeredWindowPixels(HWND hwnd, const uint32_t* pixels, int width, int height,
                                         int stride, BYTE alpha);
// The picture last given (premultiplied ARGB, width * height values); false when there is none.
NIMBO_API bool GetWindowPixels(HWND hwnd, std::vector<uint32_t>& pixels, int& width, int& height,
                               BYTE& alpha);
// The picture last given, written as a PNG file with its alpha.
NIMBO_API bool SaveWindowPng(HWND hwnd, const std::string& path);

// Headless display: the screen and its work area (default 1920 x 1080, the bottom 40 pixels kept
// for a task bar).
NIMBO_API void SetHeadlessScreen(const RECT& monitor, const RECT& work);

// Input as a user gives it, for tests and scripts: the pointer at a screen point (WM_MOUSEMOVE,
// WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP; WM_MOUSEWHEEL with a delta), a key
// going down or up, text typed (WM_CHAR per unit to the focus window). Delivered at once to the
// window under the point (or the capture window), on the calling thread, which must own it.
NIMBO_API void InjectPointer(UINT message, POINT screen, int wheelDelta = 0);
NIMBO_API void InjectKey(UINT virtualKey, bool down);
NIMBO_API void InjectText(const std::u16string& text);
// The displayed window under a screen point, topmost first; null when there is none.
NIMBO_API HWND WindowFromScreenPoint(POINT screen);

// The process's text clipboard.
NIMBO_API void SetClipboardText(const std::u16string& text);
NIMBO_API std::u16string GetClipboardText();

}  // namespace nimbo
