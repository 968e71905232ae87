// Where a window goes: centred on its owner (or the monitor), then moved into the monitor's work
// area, right and bottom edges first, then left and top. Pure; any thread.
#pragma once

#include <optional>

#include "ui/toolkit/Geometry.h"

namespace X {

Rect CentreInWorkArea(Size window, const std::optional<Rect>& owner, const Rect& monitor,
                      const Rect& work);

}  // namespace X
