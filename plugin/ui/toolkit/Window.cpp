/*
 * Wraps a layered popup window around a root control tree. Proc finds the Window object stored in
 * the display window's user data, and OnMessage turns messages into pointer, key, focus and close
 * handling. Painting is deferred by posting one private paint message. It is answered by laying
 * out if needed, painting the tree into a canvas and handing the pixels to the layered window.
 * Hover, pressed and focus pointers are dropped when a control stops being live. DoModal runs its
 * own message loop until EndModal or destruction sets m_modalDone.
 */
#include "ui/toolkit/Window.h"

#include <algorithm>

#include "nimbo/Display.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/InstanceSlot.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/Tooltip.h"
#include "ui/toolkit/WindowPlacement.h"

namespace X {

namespace {

// A private message id for coalesced repaints; it lies below WM_APP, so OnAppMessage never sees
// it.
constexpr UINT kMsgPaint = WM_USER + 0x300;

Point PointOf(LPARAM lParam) {
    // Coordinates are the signed 16-bit halves of lParam, so points left of or above the window
    // come out negative.
    return {static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

Rect RectOf(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Depth first in child order; a hidden control hides its whole subtree from the search.
Control* FindVisible(Control& control, const std::string& name) {
    if (!control.IsVisible()) {
        return nullptr;
    }
    if (control.Name() == name) {
        return &control;
    }
    for (auto& child : control.Children()) {
        if (Control* found = FindVisible(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Parents come before children, and this order is the Tab order; hidden or disabled controls and
// all below them are skipped.
void CollectFocusable(Control& control, std::vector<Control*>& out) {
    if (!control.IsVisible() || !control.IsEnabled()) {
        return;
    }
    if (control.IsFocusable()) {
        out.push_back(&control);
    }
    for (auto& child : control.Children()) {
        CollectFocusable(*child, out);
    }
}

}  // namespace

Window::Window(std::string name)
    : m_name(std::move(name)), m_root(std::make_unique<Control>("root")) {
    m_root->Attach(this);
    m_root->SetBackground(Pictures::kWindowFrame, Pictures::kWindowFrameGrid);
    const int shadow = Pictures::kFrameShadow;
    m_root->SetPadding({shadow, shadow, shadow, shadow});
}

Window::~Window() {
    // DestroyWindow leads to WM_NCDESTROY in Proc, which unhooks the object and clears m_hwnd.
    Destroy();
}

bool Window::Create(HWND owner, Size size, DWORD extraStyle, const char16_t* className) {
    // A second Create while a window exists, or any Create without a display, fails and changes
    // nothing.
    if (m_hwnd != nullptr || !gl::HasDisplay()) {
        return false;
    }
    m_owner = owner;
    m_size = size;
    m_canvas = std::make_unique<Canvas>(size);
    // this is the creation parameter; Proc stores it at WM_NCCREATE so later messages reach the
    // object.
    m_hwnd = CreateWindowExW(WS_EX_LAYERED | extraStyle,
                             className != nullptr ? className : gl::kLayeredClassName,
                             nimbo::Utf8ToWide(m_name).c_str(), WS_POPUP, 0, 0, size.width,
                             size.height, owner, nullptr, gl::Module(), this);
    if (m_hwnd == nullptr) {
        DIAG_LOG(2, u"X::Window::Create失败，窗口%s无法创建！", nimbo::Utf8ToWide(m_name).c_str());
        return false;
    }
    // The first layout and paint are not done here but deferred through RequestLayout's posted
    // message.
    OnCreate();
    RequestLayout();
    return true;
}

void Window::Destroy() {
    if (m_hwnd != nullptr) {
        // m_hwnd is not cleared here; Proc clears it when WM_NCDESTROY arrives.
        DestroyWindow(m_hwnd);
    }
}

Control* Window::FindControl(const std::string& name) {
    Control* control = m_root->Find(name);
    if (control == nullptr) {
        DIAG_LOG(2, u"X::Window::FindControl失败，窗口%s没有控件%s！",
                 nimbo::Utf8ToWide(m_name).c_str(), nimbo::Utf8ToWide(name).c_str());
    }
    return control;
}

Control* Window::FindShown(const std::string& name) {
    return FindVisible(*m_root, name);
}

void Window::Show(bool activate) {
    // Paints synchronously, so the window first appears with the current tree instead of waiting
    // for the posted paint.
    PaintNow();
    ShowWindow(m_hwnd, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
}

void Window::Hide() {
    // Hiding the window also hides its hint and ends any rest.
    ResetHint();
    if (m_hwnd != nullptr) {
        ShowWindow(m_hwnd, SW_HIDE);
    }
}

bool Window::IsShown() const {
    return m_hwnd != nullptr && IsWindowVisible(m_hwnd);
}

void Window::MoveTo(Point screen) {
    SetWindowPos(m_hwnd, nullptr, screen.x, screen.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Window::ScreenRect() const {
    RECT rect{};
    GetWindowRect(m_hwnd, &rect);
    return RectOf(rect);
}

void Window::SetAlpha(BYTE alpha) {
    m_alpha = alpha;
    Invalidate();
}

void Window::Resize(Size size) {
    // An unchanged size keeps the canvas and the layout.
    if (size == m_size) {
        return;
    }
    m_size = size;
    m_canvas = std::make_unique<Canvas>(size);
    SetWindowPos(m_hwnd, nullptr, 0, 0, size.width, size.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RequestLayout();
}

void Window::CentreOnOwner() {
    std::optional<Rect> owner;
    RECT ownerRect{};
    if (m_owner != nullptr && GetWindowRect(m_owner, &ownerRect)) {
        owner = RectOf(ownerRect);
    }
    MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
    GetMonitorInfoW(
        MonitorFromWindow(m_owner != nullptr ? m_owner : m_hwnd, MONITOR_DEFAULTTONEAREST), &info);
    const Rect placed =
        CentreInWorkArea(m_size, owner, RectOf(info.rcMonitor), RectOf(info.rcWork));
    MoveTo({placed.x, placed.y});
}

int Window::DoModal() {
    if (m_hwnd == nullptr) {
        return kResultCancel;
    }
    // Only an owner that was enabled is disabled and later enabled again, so an inner run does not
    // enable an owner that an outer run disabled.
    const bool ownerWasEnabled = m_owner != nullptr && IsWindowEnabled(m_owner);
    if (ownerWasEnabled) {
        EnableWindow(m_owner, FALSE);
    }
    m_modal = true;
    m_modalDone = false;
    m_modalResult = kResultCancel;
    Show(true);
    MSG msg{};
    bool quit = false;
    // The loop also ends when the window is destroyed, since WM_NCDESTROY clears m_hwnd and sets
    // m_modalDone.
    while (!m_modalDone && m_hwnd != nullptr) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 on error; only the quit is posted again
        // afterwards.
        if (got == 0 || got == -1) {
            quit = got == 0;
            break;
        }
        DispatchMessageW(&msg);
    }
    m_modal = false;
    if (ownerWasEnabled) {
        EnableWindow(m_owner, TRUE);
        SetForegroundWindow(m_owner);
    }
    Hide();
    // The loop that ran this one sees the quit request too.
    if (quit) {
        PostQuitMessage(static_cast<int>(msg.wParam));
    }
    // Stays kResultCancel unless EndModal set another code before the loop ended.
    return m_modalResult;
}

void Window::EndModal(int code) {
    m_modalResult = code;
    m_modalDone = true;
    // Wakes the modal loop even when nothing else is queued.
    PostMessageW(m_hwnd, WM_NULL, 0, 0);
}

void Window::UseInstanceSlot(InstanceSlot* slot) {
    m_slot = slot;
    if (m_slot != nullptr) {
        m_slot->Set(m_hwnd);
    }
}

void Window::SetFocusControl(Control* control) {
    if (control == m_focus) {
        return;
    }
    Control* previous = m_focus;
    m_focus = control;
    if (previous != nullptr) {
        previous->OnFocus(false);
    }
    if (control != nullptr) {
        control->OnFocus(true);
    }
    Invalidate();
}

void Window::FocusNext() {
    std::vector<Control*> focusable;
    CollectFocusable(*m_root, focusable);
    if (focusable.empty()) {
        return;
    }
    auto current = std::find(focusable.begin(), focusable.end(), m_focus);
    // A focus that is not in the list (null, hidden or disabled) moves to the first; the last
    // wraps round. Example: three controls with focus on index 2 give (2 + 1) % 3 = 0.
    const size_t next =
        current == focusable.end() ? 0 : (current - focusable.begin() + 1) % focusable.size();
    SetFocusControl(focusable[next]);
}

void Window::Invalidate() {
    if (m_hwnd == nullptr || m_paintPending) {
        return;
    }
    // m_paintPending means a paint message is queued, so later calls post nothing until it is
    // handled; a failed post leaves it false so the next call tries again.
    m_paintPending = PostMessageW(m_hwnd, kMsgPaint, 0, 0) != FALSE;
}

void Window::RequestLayout() {
    // Layout waits for the next paint or pointer event and then runs once.
    m_layoutPending = true;
    Invalidate();
}

void Window::LayoutIfNeeded() {
    if (m_layoutPending) {
        m_layoutPending = false;
        m_root->Layout({0, 0, m_size.width, m_size.height});
    }
}

void Window::PaintInto(Canvas& canvas) {
    LayoutIfNeeded();
    canvas.Clear();
    m_root->PaintTree(canvas);
}

void Window::PaintNow() {
    // Cleared before painting, so an Invalidate made while painting posts a new paint.
    m_paintPending = false;
    if (m_hwnd == nullptr) {
        return;
    }
    PaintInto(*m_canvas);
    nimbo::UpdateLayeredWindowPixels(m_hwnd, m_canvas->Pixels(), m_size.width, m_size.height,
                                     m_canvas->Stride(), m_alpha);
}

void Window::Deliver(const Event& event) {
    // A handler set with SetEventHandler replaces OnEvent rather than running beside it.
    if (m_handler) {
        m_handler(event);
    } else {
        OnEvent(event);
    }
}

void Window::OnControlChanged(Control& control) {
    // Only controls that stopped being live are let go; other changes keep hover, press and focus.
    if (control.IsLive()) {
        return;
    }
    if (m_tooltip) {
        // The tooltip resets when this control is its hinted control or an ancestor of it.
        m_tooltip->Forget(control);
    }
    if (m_hover == &control) {
        m_hover = nullptr;
    }
    if (m_pressed == &control) {
        m_pressed = nullptr;
    }
    if (m_focus == &control) {
        SetFocusControl(nullptr);
    }
}

void Window::OnCloseRequest() {
    if (m_modal) {
        EndModal(kResultCancel);
    } else {
        Hide();
    }
}

LRESULT Window::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The pointer passed to CreateWindowExW is kept in the user data for every later message.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE find no object and get default processing.
    if (window == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // Unhooked first, so no later message reaches the object; setting m_modalDone also ends a
        // running DoModal.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (window->m_slot != nullptr) {
            window->m_slot->Clear(hwnd);
        }
        window->m_hwnd = nullptr;
        window->m_modalDone = true;
        return 0;
    }
    return window->OnMessage(message, wParam, lParam);
}

LRESULT Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kMsgPaint:
            // If Show already painted, the flag is clear and a stale posted message does nothing.
            if (m_paintPending) {
                PaintNow();
            }
            return 0;
        case WM_MOUSEMOVE:
            OnPointerMove(PointOf(lParam));
            return 0;
        case WM_LBUTTONDOWN:
            OnPointerDown(PointOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnPointerUp(PointOf(lParam));
            return 0;
        case WM_MOUSELEAVE:
            SetHover(nullptr);
            ResetHint();
            return 0;
        case WM_MOUSEWHEEL:
            HoldHint();
            // The wheel goes to the hovered control, else to the focused one; the delta is the
            // signed high word of wParam.
            if (Control* target = m_hover != nullptr ? m_hover : m_focus) {
                target->OnWheel(static_cast<int16_t>((wParam >> 16) & 0xFFFF));
            }
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            if (m_focus != nullptr && m_focus->IsLive()) {
                m_focus->OnChar(static_cast<char16_t>(wParam));
            }
            return 0;
        case WM_SETFOCUS:
            OnActivate();
            return 0;
        case WM_KILLFOCUS:
            ResetHint();
            OnDeactivate();
            return 0;
        case WM_CAPTURECHANGED:
            // Losing the capture ends a window drag.
            m_dragOffset.reset();
            return 0;
        case WM_CLOSE:
            OnCloseRequest();
            return 0;
        default:
            // Messages at WM_APP and above go to the subclass; all others get default processing.
            if (message >= WM_APP) {
                return OnAppMessage(message, wParam, lParam);
            }
            return DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

void Window::SetHover(Control* control) {
    if (control == m_hover) {
        return;
    }
    Control* previous = m_hover;
    m_hover = control;
    if (previous != nullptr) {
        previous->OnHover(false);
    }
    if (control != nullptr) {
        control->OnHover(true);
    }
    // The hovered control's Cursor() is loaded as a system cursor id, with the arrow when nothing
    // is hovered.
    SetCursor(LoadCursorW(
        nullptr, reinterpret_cast<LPCWSTR>(control != nullptr ? control->Cursor() : IDC_ARROW)));
}

void Window::OnPointerMove(Point point) {
    // While the window is dragged, only its position follows the cursor; hover and hints stay as
    // they were.
    if (m_dragOffset) {
        POINT screen{};
        GetCursorPos(&screen);
        MoveTo({screen.x - m_dragOffset->x, screen.y - m_dragOffset->y});
        return;
    }
    LayoutIfNeeded();
    // A pressed control gets every move as a drag until release, and hover does not change
    // meanwhile.
    if (m_pressed != nullptr) {
        m_pressed->OnDrag(point);
        return;
    }
    Control* hit = m_root->HitTest(point);
    // The root itself and controls that are not live never count as hovered.
    SetHover(hit != nullptr && hit->IsLive() && hit != m_root.get() ? hit : nullptr);
    TrackHint(point);
    if (m_hover != nullptr) {
        m_hover->OnMove(point);
    }
}

Tooltip& Window::Hints() {
    if (!m_tooltip) {
        m_tooltip = std::make_unique<Tooltip>(*this);
    }
    return *m_tooltip;
}

// Windows without hints make no tooltip at all.
void Window::TrackHint(Point point) {
    // Once a Tooltip exists it gets every move, including moves onto controls without a hint, so
    // leaving a hinted control hides its hint.
    if (!m_tooltip && Tooltip::HintOwner(m_hover) == nullptr) {
        return;
    }
    // The window point becomes a screen point by adding the window's top-left corner, as the popup
    // is placed on the screen.
    const Rect screen = ScreenRect();
    Hints().OnPointerMove(m_hover, {screen.x + point.x, screen.y + point.y});
}

void Window::HoldHint() {
    if (m_tooltip) {
        m_tooltip->OnPress();
    }
}

void Window::ResetHint() {
    if (m_tooltip) {
        m_tooltip->Reset();
    }
}

void Window::OnPointerDown(Point point) {
    HoldHint();
    LayoutIfNeeded();
    Control* hit = m_root->HitTest(point);
    // Only live controls that take the pointer are pressed; the capture makes the release arrive
    // even outside the window.
    if (hit != nullptr && hit->IsLive() && hit->TakesPointer()) {
        m_pressed = hit;
        SetCapture(m_hwnd);
        if (hit->IsFocusable()) {
            SetFocusControl(hit);
        }
        hit->OnPress(point);
        return;
    }
    // A press that reaches no pressable control may start a drag; the press point inside the
    // window is kept as the offset while moving.
    if (IsDragArea(point)) {
        m_dragOffset = point;
        SetCapture(m_hwnd);
    }
}

void Window::OnPointerUp(Point point) {
    m_dragOffset.reset();
    Control* pressed = m_pressed;
    // m_pressed is cleared before the handler runs, so no pressed control is left behind if
    // OnRelease closes the window.
    m_pressed = nullptr;
    if (GetCapture() == m_hwnd) {
        ReleaseCapture();
    }
    if (pressed != nullptr) {
        // The handler may close or destroy the window: nothing of it is used afterwards.
        pressed->OnRelease(point, pressed->Bounds().Contains(point) && pressed->IsLive());
    }
}

void Window::OnKeyDown(UINT key) {
    HoldHint();
    // The focused control sees the key first; only keys it does not take go on to OnWindowKey and
    // then to Tab, Escape and Enter.
    if (m_focus != nullptr && m_focus->IsLive() && m_focus->OnKey(key)) {
        return;
    }
    if (OnWindowKey(key)) {
        return;
    }
    if (key == VK_TAB) {
        FocusNext();
    } else if (key == VK_ESCAPE) {
        OnCloseRequest();
    } else if (key == VK_RETURN) {
        OnDefaultKey();
    }
}

}  // namespace X
