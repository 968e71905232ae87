#include "CaptchaImage.h"

#include <cairo.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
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

// Ink colours dark enough to read on the light ground, of hues far enough apart that a person
// tells overlapping characters apart by their colour; a reader that goes by darkness cannot.
constexpr double kInks[][3] = {
    {0.10, 0.16, 0.55}, {0.55, 0.10, 0.12}, {0.05, 0.40, 0.18},
    {0.40, 0.12, 0.50}, {0.45, 0.28, 0.05}, {0.05, 0.35, 0.45},
};

void SetInk(cairo_t* cr, std::mt19937& random, double alpha) {
    const double* ink =
        kInks[std::uniform_int_distribution<size_t>(0, std::size(kInks) - 1)(random)];
    cairo_set_source_rgba(cr, ink[0] + Uniform(random, -0.04, 0.04),
                          ink[1] + Uniform(random, -0.04, 0.04),
                          ink[2] + Uniform(random, -0.04, 0.04), alpha);
}

struct Face {
    const char* family;
    cairo_font_slant_t slant;
};

// Faces that draw the alphabet's characters in shapes of their own.
constexpr Face kFaces[] = {
    {"DejaVu Sans", CAIRO_FONT_SLANT_NORMAL},      {"DejaVu Serif", CAIRO_FONT_SLANT_NORMAL},
    {"DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL}, {"WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL},
    {"DejaVu Sans", CAIRO_FONT_SLANT_OBLIQUE},
};

// Each character in a face, size, slant, turn and width of its own, standing on a line that
// rises or falls, and moved onto its neighbour by a random part of its width: no character
// keeps a place, a size or a shape of its own from one picture to the next.
void DrawCharacters(cairo_t* cr, const std::string& code, std::mt19937& random) {
    const double slope = Uniform(random, -0.1, 0.1);
    double x = Uniform(random, 4, 12);
    const double baseline = CaptchaImage::kHeight / 2.0 - slope * CaptchaImage::kWidth / 2.0;
    for (const char character : code) {
        const char text[2] = {character, '\0'};
        const Face& face =
            kFaces[std::uniform_int_distribution<size_t>(0, std::size(kFaces) - 1)(random)];
        cairo_save(cr);
        cairo_select_font_face(cr, face.family, face.slant, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, Uniform(random, 26, 32));
        cairo_text_extents_t extents{};
        cairo_text_extents(cr, text, &extents);
        const double width = Uniform(random, 0.85, 1.15);
        cairo_translate(cr, x + extents.width * width / 2,
                        baseline + slope * x + Uniform(random, -4, 4));
        cairo_rotate(cr, Uniform(random, -0.35, 0.35));
        cairo_matrix_t shear;
        cairo_matrix_init(&shear, width, 0, Uniform(random, -0.2, 0.2), 1, 0, 0);
        cairo_transform(cr, &shear);
        cairo_move_to(cr, -extents.width / 2 - extents.x_bearing,
                      -extents.height / 2 - extents.y_bearing);
        SetInk(cr, random, 1.0);
        cairo_text_path(cr, text);
        cairo_fill(cr);
        cairo_restore(cr);
        x += std::max(extents.width * width * Uniform(random, 0.88, 1.0), 16.0);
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
    const double periodX = Uniform(random, 30, 44);
    const double periodY = Uniform(random, 40, 60);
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

// Clutter that crosses the characters: strokes as thick as theirs and in their inks, through the
// band they stand in, so that ink alone does not tell a character from the clutter; thin cuts in
// the ground's colour through the characters; and specks.
void DrawClutter(cairo_t* cr, std::mt19937& random) {
    const double w = CaptchaImage::kWidth;
    const double h = CaptchaImage::kHeight;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 2; ++i) {
        SetInk(cr, random, 0.75);
        cairo_set_line_width(cr, i == 0 ? Uniform(random, 2.0, 2.4) : Uniform(random, 1.2, 1.5));
        cairo_move_to(cr, Uniform(random, 0, w * 0.2), Uniform(random, h * 0.25, h * 0.75));
        cairo_curve_to(cr, Uniform(random, w * 0.2, w * 0.5), Uniform(random, 0, h),
                       Uniform(random, w * 0.5, w * 0.8), Uniform(random, 0, h),
                       Uniform(random, w * 0.8, w), Uniform(random, h * 0.25, h * 0.75));
        cairo_stroke(cr);
    }
    // Pieces of strokes, the size of a character's.
    for (int i = 0; i < 2; ++i) {
        SetInk(cr, random, 0.75);
        cairo_set_line_width(cr, Uniform(random, 1.8, 2.2));
        const double cx = Uniform(random, 8, w - 8);
        const double cy = Uniform(random, h * 0.25, h * 0.75);
        cairo_new_sub_path(cr);
        const double from = Uniform(random, 0, 2 * M_PI);
        cairo_arc(cr, cx, cy, Uniform(random, 5, 10), from, from + Uniform(random, 1.0, 2.5));
        cairo_stroke(cr);
    }
    cairo_set_source_rgba(cr, 0.957, 0.965, 0.976, 1.0);
    for (int i = 0; i < 1; ++i) {
        cairo_set_line_width(cr, Uniform(random, 1.0, 1.3));
        cairo_move_to(cr, 0, Uniform(random, h * 0.2, h * 0.8));
        cairo_curve_to(cr, Uniform(random, 0, w), Uniform(random, 0, h), Uniform(random, 0, w),
                       Uniform(random, 0, h), w, Uniform(random, h * 0.2, h * 0.8));
        cairo_stroke(cr);
    }
    for (int i = 0; i < 80; ++i) {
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
        DrawClutter(cr.get(), random);
    }
    Surface warped = Warp(plain.get(), random);
    {
        Context cr(cairo_create(warped.get()));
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
