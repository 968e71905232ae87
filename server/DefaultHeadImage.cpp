/*
 * Draws an account's default picture with cairo on a kSize square ARGB surface and encodes it as
 * PNG. The account number picks one of eight colours, a diagonal gradient of that colour fills a
 * circle, and the circle then clips a white head and shoulders.
 */
#include "DefaultHeadImage.h"

#include <cairo.h>

#include <cmath>

#include "CairoPng.h"

namespace orb {

namespace {

// Calm, saturated badge colours that carry white well.
constexpr double kColours[][3] = {
    {0.176, 0.498, 0.976}, {0.118, 0.667, 0.573}, {0.918, 0.494, 0.180}, {0.553, 0.392, 0.882},
    {0.886, 0.325, 0.416}, {0.227, 0.624, 0.804}, {0.365, 0.651, 0.290}, {0.820, 0.561, 0.102},
};

}  // namespace

std::string DefaultHeadImage::Png(int64_t zid) {
    const double s = kSize;
    // The unsigned cast keeps the index in range even for a negative zid; for example, zid 10
    // gives 10 % 8 = 2, the third colour.
    const double* colour = kColours[static_cast<uint64_t>(zid) % std::size(kColours)];
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, s, s);
    // The top-left stop lightens each channel (×1.15 + 0.08, capped at 1) and the bottom-right
    // stop darkens it (×0.85), which shades the badge diagonally.
    cairo_pattern_add_color_stop_rgb(gradient, 0, std::min(1.0, colour[0] * 1.15 + 0.08),
                                     std::min(1.0, colour[1] * 1.15 + 0.08),
                                     std::min(1.0, colour[2] * 1.15 + 0.08));
    cairo_pattern_add_color_stop_rgb(gradient, 1, colour[0] * 0.85, colour[1] * 0.85,
                                     colour[2] * 0.85);
    cairo_arc(cr, s / 2, s / 2, s / 2, 0, 2 * M_PI);
    cairo_set_source(cr, gradient);
    // fill_preserve keeps the circle path so that cairo_clip can use it next, which keeps the
    // shoulders inside the round badge.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gradient);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_arc(cr, s / 2, s * 0.40, s * 0.17, 0, 2 * M_PI);
    cairo_fill(cr);
    // An arc from π to 2π is the upper half of a circle centred just below the bottom edge, so the
    // shoulders rise to 0.65 of the height.
    cairo_arc(cr, s / 2, s * 0.98, s * 0.33, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Encodes only when drawing succeeded; otherwise the result is the empty string the header
    // promises for failure.
    std::string png =
        cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? EncodePng(surface) : std::string();
    cairo_surface_destroy(surface);
    return png;
}

}  // namespace orb
