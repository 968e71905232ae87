// A top-level toolkit window: a layered display window painted whole (per-pixel alpha) from its
// control tree, with the pointer, key and focus handling of its controls, the window drag, centring
// on the owner inside the work area, modal runs with a result code and repaints coalesced into one
// posted message. Lives on the user-interface thread; the object owns its display window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nimbo/WinTypes.h"
#include "ui/toolkit/Control.h"
#include "ui/toolkit/Event.h"

namespace X {

class Canvas;
class InstanceSlot;
class Tooltip;

class Window {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    // The procedure of the toolkit's window classes.
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // name: the window's kind, used for its gallery picture and its log lines.
    explicit Window(std::string name);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& Name() const { return m_name; }
    // The display window of the given outer size, owned by owner (may be null); false when the
    // toolkit has no display. Builds the controls (OnCreate) and lays them out.
    bool Create(HWND owner, Size size, DWORD extraStyle = 0, const char16_t* className = nullptr);
    void Destroy();
    HWND Handle() const { return m_hwnd; }
    HWND Owner() const { return m_owner; }

    // The root panel; its content rectangle leaves room for the window's shadow.
    Control& Root() { return *m_root; }
    template <typename T>
    T* Get(const std::string& name);
    // The control of that name; logged and null when there is none.
    Control* FindControl(const std::string& name);
    // The control of that name among those shown (hidden pages are skipped); null when none.
    Control* FindShown(const std::string& name);

    void SetEventHandler(EventHandler handler) { m_handler = std::move(handler); }
    void Show(bool activate = true);
    void Hide();
    bool IsShown() const;
    void MoveTo(Point screen);
    Rect ScreenRect() const;
    void SetAlpha(BYTE alpha);
    // A new outer size: the surface follows and the tree is laid out again.
    void Resize(Size size);
    void CentreOnOwner();

    // Shows the window over its owner (disabled meanwhile) and serves messages until EndModal;
    // the code given to EndModal (kResultCancel when the window was destroyed or the loop quit).
    int DoModal();
    void EndModal(int code);
    bool IsModal() const { return m_modal; }

    // Keeps the handle in slot while the window exists.
    void UseInstanceSlot(InstanceSlot* slot);

    Control* FocusControl() const { return m_focus; }
    void SetFocusControl(Control* control);
    // Moves the focus to the next focusable control in tree order (Tab).
    void FocusNext();
    Control* HoverControl() const { return m_hover; }
    // The hints of this window's controls (made on first use).
    Tooltip& Hints();

    void Invalidate();
    void RequestLayout();
    // Lays out and paints at once and hands the picture to the display.
    void PaintNow();
    // Paints the tree into the canvas (the window's size), without the display.
    void PaintInto(Canvas& canvas);

    void Deliver(const Event& event);
    // A control became hidden or disabled: hover, press and focus let go of it.
    void OnControlChanged(Control& control);

protected:
    // Builds the controls; called once by Create.
    virtual void OnCreate() {}
    virtual void OnEvent(const Event&) {}
    // The close request (Escape, the window manager): ends a modal run with cancel, else hides.
    virtual void OnCloseRequest();
    // The window received the display's focus.
    virtual void OnActivate() {}
    // The window lost the display's focus to another window.
    virtual void OnDeactivate() {}
    virtual bool OnDefaultKey() { return false; }
    // A key the focused control did not take, before Tab, Escape and Enter do their default;
    // true when the window used it.
    virtual bool OnWindowKey(UINT) { return false; }
    // A message of the window's own (WM_APP and above), posted to it to run later.
    virtual LRESULT OnAppMessage(UINT, WPARAM, LPARAM) { return 0; }
    // Whether a press at this window point (not on a control) starts a drag.
    virtual bool IsDragArea(Point) const { return true; }
    Size ClientSize() const { return m_size; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPointerMove(Point point);
    void OnPointerDown(Point point);
    void OnPointerUp(Point point);
    void OnKeyDown(UINT key);
    void SetHover(Control* control);
    // The pointer's hint follows a move; a press, key or wheel holds it off; ResetHint hides it.
    void TrackHint(Point point);
    void HoldHint();
    void ResetHint();
    void LayoutIfNeeded();

    std::string m_name;
    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;
    Size m_size;
    BYTE m_alpha = 255;
    std::unique_ptr<Control> m_root;
    std::unique_ptr<Canvas> m_canvas;
    EventHandler m_handler;
    Control* m_hover = nullptr;
    Control* m_pressed = nullptr;
    Control* m_focus = nullptr;
    std::optional<Point> m_dragOffset;
    bool m_paintPending = false;
    bool m_layoutPending = true;
    bool m_modal = false;
    bool m_modalDone = false;
    int m_modalResult = kResultCancel;
    InstanceSlot* m_slot = nullptr;
    std::unique_ptr<Tooltip> m_tooltip;
};

template <typename T>
T* Window::Get(const std::string& name) {
    Control* control = FindControl(name);
    T* typed = dynamic_cast<T*>(control);
    return typed;
}

}  // namespace X
