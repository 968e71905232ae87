// Building a window's tree in a few words: a control made, placed and added to its parent in one
// call, and the placement of a point the design gives in window coordinates (the root's content
// starts inside the window's shadow). UI thread.
#pragma once

#include <memory>
#include <utility>

#include "ui/toolkit/Control.h"
#include "ui/toolkit/PictureIds.h"

namespace X {

template <typename T, typename... Args>
T& Make(Control& parent, const Placement& placement, Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    control->SetPlacement(placement);
    return parent.Add(std::move(control));
}

// A place given from the window's top left corner, for a child of the root.
inline Placement InWindow(int x, int y, int width, int height) {
    return Placement::LeftTop(x - Pictures::kFrameShadow, y - Pictures::kFrameShadow, width,
                              height);
}

}  // namespace X
