// A window-wide alpha folded into premultiplied ARGB pixels. Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "nimbo/WinTypes.h"

namespace nimbo::detail {

// Every channel of every pixel scaled by alpha / 255.
void ApplyAlpha(std::vector<uint32_t>& pixels, BYTE alpha);

}  // namespace nimbo::detail
