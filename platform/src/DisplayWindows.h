// The display of the process: its back end and its windows (place, visibility, picture, order),
// with the focus, capture, hover and cursor state, and the routing of pointer and key input to
// window messages. One lock guards the table and the back end; window procedures are only ever
// called after it is released. Any thread may query; changes come from the windows' owners.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "DisplayBackend.h"

namespace nimbo::detail {

class DisplayWindows {
public:
    // How routed input reaches a procedure: at once (injected input) or through the queue.
    enum class Delivery { Send, Post };

    static DisplayWindows& Instance();

    // The display, opened on first use from NIMBO_DISPLAY.
    DisplayKind Kind();
    bool Open(DisplayKind kind, std::string* error);
    void Close();
    bool IsDisplayed(HWND hwnd);

    // Window life, from CreateWindowExW and DestroyWindow.
    void Add(HWND hwnd, const RECT& rect, DWORD exStyle);
    void Remove(HWND hwnd);

    bool SetRect(HWND hwnd, std::optional<POINT> position, std::optional<SIZE> size);
    bool GetRect(HWND hwnd, RECT& rect);
    // The previous visibility; nullopt for a window that is not displayed.
    std::optional<bool> Show(HWND hwnd, bool visible, bool activate);
    std::optional<bool> IsVisible(HWND hwnd);
    std::optional<bool> Enable(HWND hwnd, bool enable);
    std::optional<bool> IsEnabled(HWND hwnd);
    bool Present(HWND hwnd, const uint32_t* pixels, int width, int height, int stride, BYTE alpha);
    bool Pixels(HWND hwnd, std::vector<uint32_t>& pixels, int& width, int& height, BYTE& alpha);
    void Raise(HWND hwnd);

    HWND SetFocus(HWND hwnd);
    HWND Focus();
    HWND SetCapture(HWND hwnd);
    bool ReleaseCapture();
    HWND Capture();
    uintptr_t SetCursor(uintptr_t shape);
    uintptr_t Cursor();
    POINT CursorPos();
    void Screen(RECT& monitor, RECT& work);
    void SetHeadlessScreen(const RECT& monitor, const RECT& work);
    HWND WindowAt(POINT screen);

    // Input from a user: hint names the window the back end saw it on (null: the one under the
    // point). Pointer messages as in nimbo/Display.h.
    void RoutePointer(HWND hint, UINT message, POINT screen, int wheelDelta, Delivery delivery);
    void RouteLeave(HWND hwnd, Delivery delivery);
    void RouteKey(UINT virtualKey, bool down, Delivery delivery);
    void RouteChar(char16_t unit, Delivery delivery);
    // Shift and Control as the routed keys left them.
    bool IsKeyDown(UINT virtualKey);
    // The display system gave the keyboard to another program while hwnd had the focus.
    void RouteFocusLost(HWND hwnd, Delivery delivery);
    // The back end's own close request (a window manager's close button).
    void RouteClose(HWND hwnd);

    void SetClipboard(std::u16string text);
    std::u16string Clipboard();

private:
    struct Window {
        RECT rect{};
        DWORD exStyle = 0;
        bool visible = false;
        bool enabled = true;
        uint64_t order = 0;
        std::vector<uint32_t> pixels;
        int width = 0;
        int height = 0;
        BYTE alpha = 255;
    };
    struct Message {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    DisplayWindows() = default;
    void EnsureOpenLocked();
    Window* FindLocked(HWND hwnd);
    HWND WindowAtLocked(POINT screen);
    // The focus moves; the messages it causes are added to out.
    void MoveFocusLocked(HWND hwnd, std::vector<Message>& out);
    void RaiseLocked(HWND hwnd, Window& window);
    static void Deliver(const std::vector<Message>& messages, Delivery delivery);

    std::mutex m_mutex;
    bool m_chosen = false;
    std::unique_ptr<DisplayBackend> m_backend;
    std::unordered_map<HWND, Window> m_windows;
    uint64_t m_nextOrder = 0;
    HWND m_focus = nullptr;
    HWND m_capture = nullptr;
    HWND m_hover = nullptr;
    uintptr_t m_cursor = IDC_ARROW;
    POINT m_cursorPos{};
    WPARAM m_buttons = 0;
    bool m_shift = false;
    bool m_control = false;
    std::u16string m_clipboard;
    std::optional<std::pair<RECT, RECT>> m_headlessScreen;
};

}  // namespace nimbo::detail
