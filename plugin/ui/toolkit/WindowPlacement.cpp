/*
 * Centres a window on its owner's rectangle, or the monitor's when there is no owner, then shifts
 * it into the work area. Left and top are clamped last, so an oversized window keeps those edges
 * inside: with work x 0 and width 100, a 150-wide window goes to x -50, then to 0.
 */
#include "ui/toolkit/WindowPlacement.h"

namespace X {

Rect CentreInWorkArea(Size window, const std::optional<Rect>& owner, const Rect& monitor,
                      const Rect& work) {
    const Rect around = owner.value_or(monitor);
    Rect placed{around.x + (around.width - window.width) / 2,
                around.y + (around.height - window.height) / 2, window.width, window.height};
    if (placed.Right() > work.Right()) {
        placed.x = work.Right() - placed.width;
    }
    if (placed.Bottom() > work.Bottom()) {
        placed.y = work.Bottom() - placed.height;
    }
    if (placed.x < work.x) {
        placed.x = work.x;
    }
    if (placed.y < work.y) {
        placed.y = work.y;
    }
    return placed;
}

}  // namespace X
