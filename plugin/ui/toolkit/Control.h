// A lightweight control in a window's tree: a name, a parent, children it owns, a placement by
// anchors, inner spacing, an optional nine-grid background picture, a tooltip, a cursor and the
// visible and enabled flags. Input handlers only change state and ask for a repaint; Paint only
// reads state. Lives on the user-interface thread with its window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nimbo/WinTypes.h"
#include "ui/toolkit/Event.h"
#include "ui/toolkit/Geometry.h"
#include "ui/toolkit/Placement.h"

namespace X {

class Canvas;
class Window;

class Control {
public:
    explicit Control(std::string name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return m_name; }
    Control* Parent() const { return m_parent; }
    Window* GetWindow() const { return m_window; }

    // Takes ownership; the child is placed in this control's content rectangle.
    template <typename T>
    T& Add(std::unique_ptr<T> child) {
        T& added = *child;
        AddChild(std::move(child));
        return added;
    }
    const std::vector<std::unique_ptr<Control>>& Children() const { return m_children; }
    // The control of this name in this subtree; null when there is none.
    Control* Find(const std::string& name);

    void SetPlacement(const Placement& placement);
    const Placement& GetPlacement() const { return m_placement; }
    void SetPadding(const Edges& padding);
    const Edges& Padding() const { return m_padding; }
    void SetBackground(int pictureId, const Edges& nineGrid);
    void SetBackgroundColor(uint32_t argb, int cornerRadius = 0);
    void SetTooltip(std::u16string tooltip) { m_tooltip = std::move(tooltip); }
    const std::u16string& Tooltip() const { return m_tooltip; }
    void SetCursor(uintptr_t cursor) { m_cursor = cursor; }
    virtual uintptr_t Cursor() const { return m_cursor; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    // Children are cut at this control's edges.
    void SetClipChildren(bool clip) { m_clipChildren = clip; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Visible and enabled, up to the root.
    bool IsLive() const;

    // In window coordinates, after the window's layout.
    const Rect& Bounds() const { return m_bounds; }
    Rect ContentBounds() const { return m_bounds.Inset(m_padding); }
    void Layout(const Rect& parentContent);
    // The deepest visible control under the point (this one when no child is).
    Control* HitTest(Point point);

    void PaintTree(Canvas& canvas);

    // Input. The window calls these on the control under the pointer or with the focus.
    virtual bool IsFocusable() const { return false; }
    virtual bool WantsTab() const { return false; }
    virtual void OnHover(bool hovered);
    virtual void OnPress(Point) {}
    // inside: the release happened over the control.
    virtual void OnRelease(Point, bool) {}
    virtual void OnDrag(Point) {}
    // The pointer moved over the control (no button held).
    virtual void OnMove(Point) {}
    virtual void OnWheel(int) {}
    virtual bool OnKey(UINT) { return false; }
    virtual void OnChar(char16_t) {}
    virtual void OnFocus(bool) {}
    // True when a press here should not start a window drag.
    virtual bool TakesPointer() const { return false; }

    bool IsHovered() const { return m_hovered; }

    // Painting of the control itself (its background by default); children follow.
    virtual void Paint(Canvas& canvas);

protected:
    void Invalidate();
    void Raise(EventKind kind, int id = 0);
    virtual void OnLayout() {}
    // Places a child during layout, without asking for another layout.
    static void AssignPlacement(Control& child, const Placement& placement) {
        child.m_placement = placement;
    }

private:
    friend class Window;
    void AddChild(std::unique_ptr<Control> child);
    void Attach(Window* window);

    std::string m_name;
    Control* m_parent = nullptr;
    Window* m_window = nullptr;
    std::vector<std::unique_ptr<Control>> m_children;
    Placement m_placement;
    Edges m_padding;
    int m_background = 0;
    Edges m_backgroundGrid;
    uint32_t m_backgroundColor = 0;
    int m_backgroundRadius = 0;
    std::u16string m_tooltip;
    uintptr_t m_cursor = 32512;  // IDC_ARROW
    bool m_visible = true;
    bool m_enabled = true;
    bool m_hovered = false;
    bool m_clipChildren = false;
    Rect m_bounds;
};

}  // namespace X
