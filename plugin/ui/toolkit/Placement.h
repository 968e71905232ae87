// Where a control sits in its parent: a distance from the parent's left or right edge, a distance
// from its top or bottom edge, and a size (0 or less: up to the opposite edge, less the same
// distance). PlaceIn is pure; any thread.
#pragma once

#include "ui/toolkit/Geometry.h"

namespace X {

enum class HorizontalEdge { Left, Right };
enum class VerticalEdge { Top, Bottom };

struct Placement {
    HorizontalEdge horizontal = HorizontalEdge::Left;
    int x = 0;
    VerticalEdge vertical = VerticalEdge::Top;
    int y = 0;
    int width = 0;
    int height = 0;

    static Placement LeftTop(int x, int y, int width, int height) {
        return {HorizontalEdge::Left, x, VerticalEdge::Top, y, width, height};
    }
    static Placement RightTop(int x, int y, int width, int height) {
        return {HorizontalEdge::Right, x, VerticalEdge::Top, y, width, height};
    }
    static Placement LeftBottom(int x, int y, int width, int height) {
        return {HorizontalEdge::Left, x, VerticalEdge::Bottom, y, width, height};
    }
    static Placement RightBottom(int x, int y, int width, int height) {
        return {HorizontalEdge::Right, x, VerticalEdge::Bottom, y, width, height};
    }
};

// The control's rectangle inside the parent's content rectangle.
inline Rect PlaceIn(const Rect& parent, const Placement& p) {
    const int width = p.width > 0 ? p.width : std::max(0, parent.width - 2 * p.x);
    const int height = p.height > 0 ? p.height : std::max(0, parent.height - 2 * p.y);
    const int x =
        p.horizontal == HorizontalEdge::Left ? parent.x + p.x : parent.Right() - p.x - width;
    const int y = p.vertical == VerticalEdge::Top ? parent.y + p.y : parent.Bottom() - p.y - height;
    return {x, y, width, height};
}

}  // namespace X
