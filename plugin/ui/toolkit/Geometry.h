// Plain geometry of the toolkit: points, sizes, rectangles and four-sided spacings in pixels.
// Values only; any thread.
#pragma once

#include <algorithm>

namespace X {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Left, top, right and bottom distances: inner spacing and nine-grid margins.
struct Edges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Edges&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool Contains(Point p) const { return p.x >= x && p.x < Right() && p.y >= y && p.y < Bottom(); }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    Rect Inset(const Edges& e) const {
        return {x + e.left, y + e.top, std::max(0, width - e.left - e.right),
                std::max(0, height - e.top - e.bottom)};
    }
    Rect Offset(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
    bool operator==(const Rect&) const = default;
};

}  // namespace X
