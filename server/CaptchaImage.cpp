#include "CaptchaImage.h"

#include <cairo.h>
#include <openssl/rand.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "CairoPng.h"

namespace orb {

namespace {

struct SurfaceCloser {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextCloser {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;
using Context = std::unique_ptr<cairo_t, ContextCloser>;

// The picture's jitter needs no secrecy, only a seed nobody can guess.
std::mt19937 SeededGenerator() {
    uint32_t seed = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
    return std::mt19937(seed);
}

double Uniform(std::mt19937& random, double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
}

// Ink colours dark enough to read on the light ground.
void SetInk(cairo_t* cr, std::mt19937& random, double alpha) {
    cairo_set_source_rgba(cr, Uniform(random, 0.05, 0.35), Uniform(random, 0.10, 0.35),
                          Uniform(random, 0.30, 0.65), alpha);
}

void DrawCharacters(cairo_t* cr, const std::string& code, std::mt19937& random) {
    cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_BOLD);
    const double cell = (CaptchaImage::kWidth - 16.0) / std::max<size_t>(1, code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        const char text[2] = {code[i], '\0'};
        cairo_save(cr);
        cairo_set_font_size(cr, Uniform(random, 24, 30));
        cairo_text_extents_t extents{};
        cairo_text_extents(cr, text, &extents);
        cairo_translate(cr, 8 + cell * (i + 0.5) + Uniform(random, -3, 3),
                        CaptchaImage::kHeight / 2.0 + Uniform(random, -4, 4));
        cairo_rotate(cr, Uniform(random, -0.45, 0.45));
        cairo_scale(cr, Uniform(random, 0.85, 1.15), 1.0);
        cairo_move_to(cr, -extents.width / 2 - extents.x_bearing,
                      -extents.height / 2 - extents.y_bearing);
        SetInk(cr, random, 1.0);
        cairo_show_text(cr, text);
        cairo_restore(cr);
    }
}

// Bends the picture with two crossing waves: each pixel is taken from a place nearby.
Surface Warp(cairo_surface_t* source, std::mt19937& random) {
    const int w = CaptchaImage::kWidth;
    const int h = CaptchaImage::kHeight;
    Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_flush(source);
    const auto* in = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(source));
    auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target.get()));
    const int inStride = cairo_image_surface_get_stride(source) / 4;
    const int outStride = cairo_image_surface_get_stride(target.get()) / 4;
    // Long, shallow waves: they bend the strokes without tearing them apart.
    const double amplitudeX = Uniform(random, 1.2, 2.0);
    const double amplitudeY = Uniform(random, 2.0, 3.0);
    const double periodX = Uniform(random, 36, 48);
    const double periodY = Uniform(random, 48, 64);
    const double phaseX = Uniform(random, 0, 2 * M_PI);
    const double phaseY = Uniform(random, 0, 2 * M_PI);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int sx = x + static_cast<int>(std::lround(
                                   amplitudeX * std::sin(2 * M_PI * y / periodX + phaseX)));
            const int sy = y + static_cast<int>(std::lround(
                                   amplitudeY * std::sin(2 * M_PI * x / periodY + phaseY)));
            out[y * outStride + x] =
                sx >= 0 && sx < w && sy >= 0 && sy < h ? in[sy * inStride + sx] : 0xFFF4F6F9u;
        }
    }
    cairo_surface_mark_dirty(target.get());
    return target;
}

void DrawNoise(cairo_t* cr, std::mt19937& random) {
    const double w = CaptchaImage::kWidth;
    const double h = CaptchaImage::kHeight;
    // Curves through the characters, in their own inks.
    for (int i = 0; i < 3; ++i) {
        SetInk(cr, random, 0.75);
        cairo_set_line_width(cr, Uniform(random, 1.0, 2.0));
        cairo_move_to(cr, 0, Uniform(random, 0, h));
        cairo_curve_to(cr, Uniform(random, 0, w), Uniform(random, 0, h), Uniform(random, 0, w),
                       Uniform(random, 0, h), w, Uniform(random, 0, h));
        cairo_stroke(cr);
    }
    for (int i = 0; i < 160; ++i) {
        SetInk(cr, random, Uniform(random, 0.2, 0.6));
        cairo_arc(cr, Uniform(random, 0, w), Uniform(random, 0, h), Uniform(random, 0.4, 1.2), 0,
                  2 * M_PI);
        cairo_fill(cr);
    }
}

}  // namespace

std::string CaptchaImage::Png(const std::string& code) {
    std::mt19937 random = SeededGenerator();
    Surface plain(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    {
        Context cr(cairo_create(plain.get()));
        cairo_set_source_rgb(cr.get(), 0.957, 0.965, 0.976);
        cairo_paint(cr.get());
        DrawCharacters(cr.get(), code, random);
    }
    Surface warped = Warp(plain.get(), random);
    {
        Context cr(cairo_create(warped.get()));
        DrawNoise(cr.get(), random);
        // A hairline frame in the plug-in's look.
        cairo_set_source_rgb(cr.get(), 0.89, 0.90, 0.92);
        cairo_set_line_width(cr.get(), 1);
        cairo_rectangle(cr.get(), 0.5, 0.5, kWidth - 1, kHeight - 1);
        cairo_stroke(cr.get());
    }
    if (cairo_surface_status(warped.get()) != CAIRO_STATUS_SUCCESS) {
        return {};
    }
    return EncodePng(warped.get());
}

}  // namespace orb
