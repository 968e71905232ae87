/*
 * Keeps the process's table of displayed windows and the input state around them: focus, capture,
 * hover, pressed buttons, Shift and Control, cursor shape and position, and the clipboard. Each
 * visible change goes on to the chosen DisplayBackend. The back end is picked once, from
 * NIMBO_DISPLAY on first use or by an explicit Open, and a window enters the table only while a
 * back end exists; this is why the window methods call m_backend unchecked. Every public method
 * takes m_mutex, and the ...Locked helpers expect it held. Methods that produce window messages
 * collect them under the lock and Deliver them after releasing it, so a window procedure that
 * calls back into the table does not block on the non-recursive mutex.
 */
#include "DisplayWindows.h"

#include <cstdlib>
#include <cstring>

#include "HeadlessDisplay.h"
#include "X11Display.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::detail {

namespace {

constexpr const char* kDisplayVariable = "NIMBO_DISPLAY";

// Half-open: {0,0,100,50} contains (99,49) but not (100,50).
bool Contains(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Each coordinate is cut to 16 bits, y in the high word and x in the low word. Negatives keep
// two's complement: x=-1, y=2 gives 0x0002FFFF.
LPARAM PackPoint(LONG x, LONG y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                               static_cast<uint16_t>(x));
}

// Only left and right buttons are tracked; any other message gives 0, which leaves m_buttons
// unchanged.
WPARAM ButtonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            return MK_LBUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            return MK_RBUTTON;
        default:
            return 0;
    }
}

bool IsPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
}

bool IsRelease(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP;
}

}  // namespace

DisplayWindows& DisplayWindows::Instance() {
    static DisplayWindows instance;
    return instance;
}

DisplayKind DisplayWindows::Kind() {
    std::lock_guard lock(m_mutex);
    // Asking for the kind can itself choose the back end from the environment.
    EnsureOpenLocked();
    return m_backend ? m_backend->Kind() : DisplayKind::None;
}

void DisplayWindows::EnsureOpenLocked() {
    if (m_chosen) {
        return;
    }
    // Set before the variable is read, so a missing, unparsable ("X11") or failing choice is tried
    // only once. After that there is no back end until Open.
    m_chosen = true;
    const char* variable = std::getenv(kDisplayVariable);
    DisplayKind kind = DisplayKind::None;
    if (variable == nullptr || !ParseDisplayKind(variable, kind)) {
        return;
    }
    if (kind == DisplayKind::Headless) {
        m_backend = std::make_unique<HeadlessDisplay>();
    } else if (kind == DisplayKind::X11) {
        std::string error;
        m_backend = X11Display::Open(error);
        if (!m_backend) {
            OutputDebugStringW(Utf8ToWide("NIMBO_DISPLAY=x11: " + error + "\n").c_str());
        }
    }
}

// An open back end is kept. The call succeeds only if it is the asked kind, otherwise the message
// names the open one. With nothing open the environment is ignored, a screen saved by
// SetHeadlessScreen is applied to a new headless back end, and None always fails.
bool DisplayWindows::Open(DisplayKind kind, std::string* error) {
    std::lock_guard lock(m_mutex);
    if (m_backend) {
        if (m_backend->Kind() != kind && error != nullptr) {
            *error = std::string("the ") + DisplayKindName(m_backend->Kind()) +
                     " display is already open";
        }
        return m_backend->Kind() == kind;
    }
    m_chosen = true;
    std::string reason;
    switch (kind) {
        case DisplayKind::Headless:
            m_backend = std::make_unique<HeadlessDisplay>();
            break;
        case DisplayKind::X11:
            m_backend = X11Display::Open(reason);
            break;
        case DisplayKind::None:
            reason = "no display was asked for";
            break;
    }
    if (m_backend && m_headlessScreen && kind == DisplayKind::Headless) {
        static_cast<HeadlessDisplay&>(*m_backend)
            .SetScreen(m_headlessScreen->first, m_headlessScreen->second);
    }
    if (!m_backend && error != nullptr) {
        *error = reason;
    }
    return m_backend != nullptr;
}

// The back end moves into closing and is destroyed only after the lock is released. m_chosen keeps
// the environment from reopening it; Open still can. Cursor, key, button and clipboard state
// survive.
void DisplayWindows::Close() {
    std::unique_ptr<DisplayBackend> closing;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [hwnd, window] : m_windows) {
            if (m_backend) {
                m_backend->Destroy(hwnd);
            }
        }
        m_windows.clear();
        closing = std::move(m_backend);
        m_focus = m_capture = m_hover = nullptr;
        m_chosen = true;
    }
}

bool DisplayWindows::IsDisplayed(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    return FindLocked(hwnd) != nullptr;
}

// The pointer stays valid only while the lock is held and the entry is not erased.
DisplayWindows::Window* DisplayWindows::FindLocked(HWND hwnd) {
    const auto found = m_windows.find(hwnd);
    return found != m_windows.end() ? &found->second : nullptr;
}

// With no back end the window is not recorded, so every other call treats it as not displayed.
// Adding a known hwnd again overwrites rect and style but keeps visibility, picture and order.
void DisplayWindows::Add(HWND hwnd, const RECT& rect, DWORD exStyle) {
    std::lock_guard lock(m_mutex);
    EnsureOpenLocked();
    if (!m_backend) {
        return;
    }
    Window& window = m_windows[hwnd];
    window.rect = rect;
    window.exStyle = exStyle;
    m_backend->Create(hwnd, rect, exStyle);
}

// Focus, hover and capture on this window are cleared silently: no WM_KILLFOCUS or
// WM_CAPTURECHANGED is sent.
void DisplayWindows::Remove(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    if (m_windows.erase(hwnd) == 0) {
        return;
    }
    m_backend->Destroy(hwnd);
    for (HWND* slot : {&m_focus, &m_hover, &m_capture}) {
        if (*slot == hwnd) {
            *slot = nullptr;
        }
    }
}

bool DisplayWindows::IsKeyDown(UINT virtualKey) {
    std::lock_guard lock(m_mutex);
    return (virtualKey == VK_SHIFT && m_shift) || (virtualKey == VK_CONTROL && m_control);
}

// A move keeps the size, and a new size counts from the new top-left: {10,10,110,60} moved to
// (0,0) becomes {0,0,100,50}. The back end is told even when nothing changed.
bool DisplayWindows::SetRect(HWND hwnd, std::optional<POINT> position, std::optional<SIZE> size) {
    std::lock_guard lock(m_mutex);
    Window* window = FindLocked(hwnd);
    if (window == nullptr) {
        return false;
    }
    RECT rect = window->rect;
    if (position) {
        rect = {position->x, position->y, position->x + (rect.right - rect.left),
                position->y + (rect.bottom - rect.top)};
    }
    if (size) {
        rect.right = rect.left + size->cx;
        rect.bottom = rect.top + size->cy;
    }
    window->rect = rect;
    m_backend->Place(hwnd, rect);
    return true;
}

bool DisplayWindows::GetRect(HWND hwnd, RECT& rect) {
    std::lock_guard lock(m_mutex);
    const Window* window = FindLocked(hwnd);
    if (window != nullptr) {
        rect = window->rect;
    }
    return window != nullptr;
}

// Returns the previous visibility. Each show raises the window, but focus moves only when activate
// is set. Hiding the focused window clears focus (WM_KILLFOCUS with a null wParam).
std::optional<bool> DisplayWindows::Show(HWND hwnd, bool visible, bool activate) {
    std::vector<Message> messages;
    bool previous = false;
    {
        std::lock_guard lock(m_mutex);
        Window* window = FindLocked(hwnd);
        if (window == nullptr) {
            return std::nullopt;
        }
        previous = window->visible;
        window->visible = visible;
        m_backend->Show(hwnd, visible);
        if (visible) {
            RaiseLocked(hwnd, *window);
            if (activate) {
                MoveFocusLocked(hwnd, messages);
            }
        } else if (m_focus == hwnd) {
            MoveFocusLocked(nullptr, messages);
        }
    }
    Deliver(messages, Delivery::Send);
    return previous;
}

std::optional<bool> DisplayWindows::IsVisible(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    const Window* window = FindLocked(hwnd);
    return window != nullptr ? std::optional<bool>(window->visible) : std::nullopt;
}

// Returns whether the window was disabled before. Disabling leaves focus and capture alone; a
// disabled window just gets no pointer messages in RoutePointer.
std::optional<bool> DisplayWindows::Enable(HWND hwnd, bool enable) {
    std::lock_guard lock(m_mutex);
    Window* window = FindLocked(hwnd);
    if (window == nullptr) {
        return std::nullopt;
    }
    const bool wasDisabled = !window->enabled;
    window->enabled = enable;
    return wasDisabled;
}

std::optional<bool> DisplayWindows::IsEnabled(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    const Window* window = FindLocked(hwnd);
    return window != nullptr ? std::optional<bool>(window->enabled) : std::nullopt;
}

bool DisplayWindows::Present(HWND hwnd, const uint32_t* pixels, int width, int height, int stride,
                             BYTE alpha) {
    // Checked before locking. stride is in bytes and may exceed a row: with width 3 and stride 16,
    // 12 bytes of each row are copied and 4 are skipped, so stored rows are packed.
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    Window* window = FindLocked(hwnd);
    if (window == nullptr) {
        return false;
    }
    window->pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const auto* source =
            reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(row) * stride;
        std::memcpy(&window->pixels[static_cast<size_t>(row) * width], source,
                    static_cast<size_t>(width) * 4);
    }
    window->width = width;
    window->height = height;
    window->alpha = alpha;
    // The picture's size wins: the window keeps its top-left, takes the picture's size, and the
    // back end is re-placed.
    if (window->rect.right - window->rect.left != width ||
        window->rect.bottom - window->rect.top != height) {
        window->rect.right = window->rect.left + width;
        window->rect.bottom = window->rect.top + height;
        m_backend->Place(hwnd, window->rect);
    }
    m_backend->Present(hwnd, {window->pixels.data(), width, height, alpha});
    return true;
}

// Returns a copy; fails while the window has never been presented.
bool DisplayWindows::Pixels(HWND hwnd, std::vector<uint32_t>& pixels, int& width, int& height,
                            BYTE& alpha) {
    std::lock_guard lock(m_mutex);
    const Window* window = FindLocked(hwnd);
    if (window == nullptr || window->pixels.empty()) {
        return false;
    }
    pixels = window->pixels;
    width = window->width;
    height = window->height;
    alpha = window->alpha;
    return true;
}

void DisplayWindows::Raise(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    if (Window* window = FindLocked(hwnd)) {
        RaiseLocked(hwnd, *window);
    }
}

void DisplayWindows::RaiseLocked(HWND hwnd, Window& window) {
    // A higher order means raised later, which WindowAtLocked uses to break ties inside the same
    // topmost layer.
    window.order = ++m_nextOrder;
    m_backend->Raise(hwnd);
}

// Null clears focus. An unknown window returns null and keeps focus. Otherwise the previous focus
// is returned, even when it is unchanged.
HWND DisplayWindows::SetFocus(HWND hwnd) {
    std::vector<Message> messages;
    HWND previous = nullptr;
    {
        std::lock_guard lock(m_mutex);
        previous = m_focus;
        if (hwnd != nullptr && FindLocked(hwnd) == nullptr) {
            return nullptr;
        }
        MoveFocusLocked(hwnd, messages);
    }
    Deliver(messages, Delivery::Send);
    return previous;
}

// KILLFOCUS goes out before SETFOCUS; each carries the other window in wParam. The newly focused
// window is also raised.
void DisplayWindows::MoveFocusLocked(HWND hwnd, std::vector<Message>& out) {
    if (hwnd == m_focus) {
        return;
    }
    const HWND previous = m_focus;
    m_focus = hwnd;
    if (previous != nullptr) {
        out.push_back({previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0});
    }
    if (hwnd != nullptr) {
        if (Window* window = FindLocked(hwnd)) {
            RaiseLocked(hwnd, *window);
        }
        m_backend->Focus(hwnd);
        out.push_back({hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0});
    }
}

HWND DisplayWindows::Focus() {
    std::lock_guard lock(m_mutex);
    return m_focus;
}

// An unknown window, null included, returns null and changes nothing. A different previous holder
// gets WM_CAPTURECHANGED with the new holder in lParam.
HWND DisplayWindows::SetCapture(HWND hwnd) {
    std::vector<Message> messages;
    HWND previous = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (FindLocked(hwnd) == nullptr) {
            return nullptr;
        }
        previous = m_capture;
        m_capture = hwnd;
        if (previous != nullptr && previous != hwnd) {
            messages.push_back({previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd)});
        }
    }
    Deliver(messages, Delivery::Send);
    return previous;
}

// Always true; the previous holder, if any, gets WM_CAPTURECHANGED with lParam 0.
bool DisplayWindows::ReleaseCapture() {
    std::vector<Message> messages;
    {
        std::lock_guard lock(m_mutex);
        if (m_capture != nullptr) {
            messages.push_back({m_capture, WM_CAPTURECHANGED, 0, 0});
        }
        m_capture = nullptr;
    }
    Deliver(messages, Delivery::Send);
    return true;
}

HWND DisplayWindows::Capture() {
    std::lock_guard lock(m_mutex);
    return m_capture;
}

uintptr_t DisplayWindows::SetCursor(uintptr_t shape) {
    std::lock_guard lock(m_mutex);
    const uintptr_t previous = m_cursor;
    m_cursor = shape;
    // The shape goes to the capture holder, else to the hovered window. The back end hears only of
    // changes here, while RoutePointer re-shows it on every pointer message.
    const HWND target = m_capture != nullptr ? m_capture : m_hover;
    if (m_backend && target != nullptr && shape != previous) {
        m_backend->ShowCursor(target, shape);
    }
    return previous;
}

uintptr_t DisplayWindows::Cursor() {
    std::lock_guard lock(m_mutex);
    return m_cursor;
}

POINT DisplayWindows::CursorPos() {
    std::lock_guard lock(m_mutex);
    return m_cursorPos;
}

void DisplayWindows::Screen(RECT& monitor, RECT& work) {
    std::lock_guard lock(m_mutex);
    EnsureOpenLocked();
    if (m_backend) {
        m_backend->Screen(monitor, work);
    } else {
        // With no back end, a default HeadlessDisplay supplies the screen, so a screen saved by
        // SetHeadlessScreen is not used.
        HeadlessDisplay().Screen(monitor, work);
    }
}

void DisplayWindows::SetHeadlessScreen(const RECT& monitor, const RECT& work) {
    std::lock_guard lock(m_mutex);
    // Saved for a headless display opened later by Open; a back end chosen from the environment
    // does not get it.
    m_headlessScreen = std::make_pair(monitor, work);
    if (m_backend && m_backend->Kind() == DisplayKind::Headless) {
        static_cast<HeadlessDisplay&>(*m_backend).SetScreen(monitor, work);
    }
}

HWND DisplayWindows::WindowAt(POINT screen) {
    std::lock_guard lock(m_mutex);
    return WindowAtLocked(screen);
}

// Topmost windows above the others, then the latest raised; a fully transparent pixel of a
// window's picture lets the pointer through, as on a layered window.
HWND DisplayWindows::WindowAtLocked(POINT screen) {
    HWND best = nullptr;
    // Pairs compare topmost first, then order: a topmost window raised once beats a plain window
    // raised nine times.
    std::pair<bool, uint64_t> bestRank{false, 0};
    for (const auto& [hwnd, window] : m_windows) {
        if (!window.visible || !Contains(window.rect, screen)) {
            continue;
        }
        const int x = screen.x - window.rect.left;
        const int y = screen.y - window.rect.top;
        // The alpha is the top byte. A point beyond the picture (window larger than picture) still
        // counts as a hit.
        if (!window.pixels.empty() && x < window.width && y < window.height &&
            (window.pixels[static_cast<size_t>(y) * window.width + x] >> 24) == 0) {
            continue;
        }
        const std::pair<bool, uint64_t> rank{(window.exStyle & WS_EX_TOPMOST) != 0, window.order};
        if (best == nullptr || rank > bestRank) {
            best = hwnd;
            bestRank = rank;
        }
    }
    return best;
}

// Capture wins, then a known hint, then hit testing; the target may be null. The old hover gets
// WM_MOUSELEAVE when the target changes, unless it holds capture. Button state changes even with
// no enabled target. A press also focuses the target.
void DisplayWindows::RoutePointer(HWND hint, UINT message, POINT screen, int wheelDelta,
                                  Delivery delivery) {
    std::vector<Message> messages;
    {
        std::lock_guard lock(m_mutex);
        m_cursorPos = screen;
        HWND target = m_capture;
        if (target == nullptr) {
            target = hint != nullptr && FindLocked(hint) != nullptr ? hint : WindowAtLocked(screen);
        }
        if (m_hover != nullptr && m_hover != target && m_hover != m_capture) {
            messages.push_back({m_hover, WM_MOUSELEAVE, 0, 0});
        }
        m_hover = target;
        Window* window = FindLocked(target);
        if (IsPress(message)) {
            m_buttons |= ButtonOf(message);
        } else if (IsRelease(message)) {
            m_buttons &= ~ButtonOf(message);
        }
        if (window != nullptr && window->enabled) {
            if (IsPress(message) && m_focus != target) {
                MoveFocusLocked(target, messages);
            }
            const WPARAM keys = m_buttons | (m_shift ? MK_SHIFT : 0) | (m_control ? MK_CONTROL : 0);
            // The wheel puts its delta in the high word of wParam and keeps screen coordinates.
            // Other messages use client coordinates: rect left 100, top 50 and screen (130,70)
            // give (30,20).
            if (message == WM_MOUSEWHEEL) {
                messages.push_back(
                    {target, message,
                     (static_cast<WPARAM>(static_cast<uint16_t>(wheelDelta)) << 16) | keys,
                     PackPoint(screen.x, screen.y)});
            } else {
                messages.push_back(
                    {target, message, keys,
                     PackPoint(screen.x - window->rect.left, screen.y - window->rect.top)});
            }
            if (m_backend) {
                m_backend->ShowCursor(target, m_cursor);
            }
        }
    }
    Deliver(messages, delivery);
}

void DisplayWindows::RouteLeave(HWND hwnd, Delivery delivery) {
    std::vector<Message> messages;
    {
        std::lock_guard lock(m_mutex);
        // Only a hovered window that does not hold capture gets the leave.
        if (m_hover != hwnd || m_capture == hwnd) {
            return;
        }
        m_hover = nullptr;
        messages.push_back({hwnd, WM_MOUSELEAVE, 0, 0});
    }
    Deliver(messages, delivery);
}

void DisplayWindows::RouteKey(UINT virtualKey, bool down, Delivery delivery) {
    std::vector<Message> messages;
    {
        std::lock_guard lock(m_mutex);
        // Shift and Control state is kept even when no window has focus to receive the key.
        if (virtualKey == VK_SHIFT) {
            m_shift = down;
        } else if (virtualKey == VK_CONTROL) {
            m_control = down;
        }
        if (m_focus == nullptr) {
            return;
        }
        // A key going up carries the previous-state and transition bits, as on Windows.
        messages.push_back({m_focus, down ? WM_KEYDOWN : WM_KEYUP, virtualKey,
                            down ? 1 : static_cast<LPARAM>(0xC0000001u)});
    }
    Deliver(messages, delivery);
}

void DisplayWindows::RouteChar(char16_t unit, Delivery delivery) {
    std::vector<Message> messages;
    {
        std::lock_guard lock(m_mutex);
        if (m_focus == nullptr) {
            return;
        }
        // The low bits of 1 are a repeat count of one, as for key-down.
        messages.push_back({m_focus, WM_CHAR, unit, 1});
    }
    Deliver(messages, delivery);
}

void DisplayWindows::RouteFocusLost(HWND hwnd, Delivery delivery) {
    std::vector<Message> messages;
    {
        std::lock_guard lock(m_mutex);
        // Only if the window still holds focus. wParam is 0 because no new focus is known, and the
        // back end is not asked to focus anything.
        if (m_focus != hwnd) {
            return;
        }
        m_focus = nullptr;
        messages.push_back({hwnd, WM_KILLFOCUS, 0, 0});
    }
    Deliver(messages, delivery);
}

void DisplayWindows::RouteClose(HWND hwnd) {
    // Posted rather than sent, and without the lock, so the window procedure handles WM_CLOSE
    // later from its queue.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void DisplayWindows::SetClipboard(std::u16string text) {
    std::lock_guard lock(m_mutex);
    m_clipboard = std::move(text);
}

std::u16string DisplayWindows::Clipboard() {
    std::lock_guard lock(m_mutex);
    return m_clipboard;
}

// Called with the lock released: Send runs each window procedure now and in order, while Post only
// queues.
void DisplayWindows::Deliver(const std::vector<Message>& messages, Delivery delivery) {
    for (const Message& message : messages) {
        if (delivery == Delivery::Send) {
            SendMessageW(message.hwnd, message.message, message.wParam, message.lParam);
        } else {
            PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
        }
    }
}

}  // namespace nimbo::detail
