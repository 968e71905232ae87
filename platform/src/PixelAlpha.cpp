/*
 * Scales each 8-bit channel of every pixel, alpha included, by alpha/255 with rounding down; an
 * alpha of 255 leaves the pixels untouched.
 */
#include "PixelAlpha.h"

namespace nimbo::detail {

void ApplyAlpha(std::vector<uint32_t>& pixels, BYTE alpha) {
    if (alpha == 255) {
        return;
    }
    for (uint32_t& pixel : pixels) {
        uint32_t scaled = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            scaled |= (((pixel >> shift) & 0xFF) * alpha / 255) << shift;
        }
        pixel = scaled;
    }
}

}  // namespace nimbo::detail
