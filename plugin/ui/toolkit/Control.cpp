/*
 * Keeps a tree of controls in which each parent owns its children and the window pointer is pushed
 * down the whole subtree. Layout places each control inside its parent's padded content box and
 * then recurses. HitTest and PaintTree walk the same tree in opposite orders, so the control
 * painted last is the one hit first. Changes of state reach the window only while a control is
 * attached: Invalidate, RequestLayout, OnControlChanged and Deliver are all skipped when the
 * window pointer is null.
 */
#include "ui/toolkit/Control.h"

#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/toolkit/Window.h"

namespace X {

Control::Control(std::string name) : m_name(std::move(name)) {}

Control::~Control() = default;

void Control::AddChild(std::unique_ptr<Control> child) {
    // The window is attached before the child is stored, so the whole new subtree learns it; a
    // tree built while detached gets the window later, when its root is attached, because Attach
    // recurses.
    child->m_parent = this;
    child->Attach(m_window);
    m_children.push_back(std::move(child));
    Invalidate();
}

void Control::Attach(Window* window) {
    m_window = window;
    for (auto& child : m_children) {
        child->Attach(window);
    }
}

// Pre-order search: this control first, then each child subtree in the order it was added, so with
// duplicate names the first one met in that order wins.
Control* Control::Find(const std::string& name) {
    if (m_name == name) {
        return this;
    }
    for (auto& child : m_children) {
        if (Control* found = child->Find(name)) {
            return found;
        }
    }
    return nullptr;
}

void Control::SetPlacement(const Placement& placement) {
    m_placement = placement;
    // A new placement needs a fresh layout, not just a repaint; while detached it is only stored,
    // for the next Layout.
    if (m_window != nullptr) {
        m_window->RequestLayout();
    }
}

void Control::SetPadding(const Edges& padding) {
    m_padding = padding;
    Invalidate();
}

void Control::SetBackground(int pictureId, const Edges& nineGrid) {
    m_background = pictureId;
    m_backgroundGrid = nineGrid;
    Invalidate();
}

void Control::SetBackgroundColor(uint32_t argb, int cornerRadius) {
    m_backgroundColor = argb;
    m_backgroundRadius = cornerRadius;
    Invalidate();
}

void Control::SetVisible(bool visible) {
    // Only a real change notifies the window and repaints, so setting the same value again costs
    // nothing.
    if (m_visible != visible) {
        m_visible = visible;
        if (m_window != nullptr) {
            m_window->OnControlChanged(*this);
        }
        Invalidate();
    }
}

void Control::SetEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        if (m_window != nullptr) {
            m_window->OnControlChanged(*this);
        }
        Invalidate();
    }
}

bool Control::IsLive() const {
    // Walks up the parents: a hidden or disabled ancestor makes this control not live even when
    // its own flags are set.
    for (const Control* control = this; control != nullptr; control = control->m_parent) {
        if (!control->m_visible || !control->m_enabled) {
            return false;
        }
    }
    return true;
}

void Control::Layout(const Rect& parentContent) {
    // The order matters: bounds first, then OnLayout, which may reassign children's placements
    // through AssignPlacement, then the children inside the padded box; bounds {0,0,100,40} with
    // padding {10,2,10,2} give children {10,2,80,36}.
    m_bounds = PlaceIn(parentContent, m_placement);
    OnLayout();
    const Rect content = ContentBounds();
    for (auto& child : m_children) {
        child->Layout(content);
    }
}

Control* Control::HitTest(Point point) {
    // A hidden control hides its whole subtree, while disabled controls can still be hit; a child
    // lying outside its parent's bounds is never reached.
    if (!m_visible || !m_bounds.Contains(point)) {
        return nullptr;
    }
    // The last-added child is checked first because it is painted last and lies on top.
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
        if (Control* hit = (*child)->HitTest(point)) {
            return hit;
        }
    }
    return this;
}

void Control::PaintTree(Canvas& canvas) {
    if (!m_visible || m_bounds.IsEmpty()) {
        return;
    }
    Paint(canvas);
    // The clip covers only the children, not this control's own Paint, and the Save and Restore
    // calls are paired.
    if (m_clipChildren) {
        canvas.Save();
        canvas.ClipTo(m_bounds);
    }
    for (auto& child : m_children) {
        child->PaintTree(canvas);
    }
    if (m_clipChildren) {
        canvas.Restore();
    }
}

void Control::Paint(Canvas& canvas) {
    // A colour of 0 or a picture id of 0 means none; the picture is drawn over the colour, and a
    // picture that does not load is skipped.
    if (m_backgroundColor != 0) {
        canvas.FillRoundRect(m_bounds, m_backgroundRadius, m_backgroundColor);
    }
    if (m_background != 0) {
        if (auto picture = LoadPicture(m_background)) {
            canvas.DrawImage(*picture, m_bounds, m_backgroundGrid);
        }
    }
}

void Control::OnHover(bool hovered) {
    m_hovered = hovered;
    Raise(hovered ? EventKind::HoverEnter : EventKind::HoverLeave);
    Invalidate();
}

void Control::Invalidate() {
    if (m_window != nullptr) {
        m_window->Invalidate();
    }
}

void Control::Raise(EventKind kind, int id) {
    if (m_window != nullptr) {
        m_window->Deliver({kind, this, id});
    }
}

}  // namespace X
