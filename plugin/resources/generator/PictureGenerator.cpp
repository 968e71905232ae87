// Draws the plug-in's pictures with cairo at build time and writes them as a C++ source of PNG
// resources (and, with a folder, as PNG files to look at):
//   nimbo-ui-pictures OUTPUT.cpp [PNG-FOLDER]
// Every picture is drawn here from shapes; the look: white surfaces, hairlines, a blue accent,
// 4-pixel corners on controls, soft window shadows, 1.5-pixel line icons.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "ui/toolkit/PictureIds.h"

namespace {

namespace P = X::Pictures;

// Colour components from 0 to 1, not premultiplied, in the form cairo_set_source_rgba takes them.
struct Rgba {
    double r, g, b, a;
};

// Splits 0xRRGGBB into thirds of the byte range. For example, 0x2D7FF9 gives 45/255 ≈ 0.176,
// 127/255 ≈ 0.498 and 249/255 ≈ 0.976. Bits above the low 24 are ignored.
Rgba Hex(uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// The palette shared by every picture. The accent has hover, pressed and disabled shades, which
// the button strips pick by state index.
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kAccent = Hex(0x2D7FF9);
const Rgba kAccentHover = Hex(0x1F6FE5);
const Rgba kAccentPressed = Hex(0x195CC0);
const Rgba kAccentDisabled = Hex(0xA9C7F5);
const Rgba kHairline = Hex(0xE3E6EA);
const Rgba kFrame = Hex(0xD0D5DB);
const Rgba kPanel = Hex(0xF7F8FA);
const Rgba kIcon = Hex(0x5F6670);
const Rgba kError = Hex(0xE5484D);

void Set(cairo_t* cr, const Rgba& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Four quarter arcs run clockwise from the top right corner, and cairo joins them with straight
// sides. The new sub-path keeps a line from being drawn out of any earlier current point. The path
// is left for the caller to fill or stroke.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The fill consumes the path, so each call starts with nothing left over.
void FillRound(cairo_t* cr, double x, double y, double w, double h, double r, const Rgba& c) {
    Set(cr, c);
    RoundRect(cr, x, y, w, h, r);
    cairo_fill(cr);
}

// A frame of width 1 inside the rectangle, on whole pixels.
void StrokeRound(cairo_t* cr, double x, double y, double w, double h, double r, const Rgba& c,
                 double width = 1.0) {
    Set(cr, c);
    cairo_set_line_width(cr, width);
    // A stroke is centred on its path, so insetting by half the width keeps the whole line inside
    // the rectangle. For example, width 1 on x = 0, w = 24 puts the path at 0.5 and 23.5, covering
    // exactly pixels 0 and 23. The radius shrinks by the same half so the outer edge still follows
    // r.
    RoundRect(cr, x + width / 2, y + width / 2, w - width, h - width, r - width / 2);
    cairo_stroke(cr);
}

// Round caps and joins give the line icons their soft ends. The width is in user units, so a
// scaled context thickens it too.
void LineStyle(cairo_t* cr, const Rgba& c, double width = 1.5) {
    Set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Blurs the alpha of an ARGB surface with three box passes (close to a Gaussian).
void BlurAlpha(cairo_surface_t* surface, int radius) {
    // Flushes pending drawing before the raw pixels are read, and the pixels are marked dirty at
    // the end so cairo sees the change.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // The stride in pixels: ARGB32 takes 4 bytes per pixel, and rows may be padded beyond w.
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // Only the alpha channel is copied, as doubles, so the six box passes do not round at each
    // step.
    std::vector<double> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            a[y * w + x] = (data[y * stride + x] >> 24) & 0xFF;
        }
    }
    std::vector<double> tmp(a.size());
    // Three passes, each one horizontal then one vertical box of width 2·radius+1. Indices are
    // clamped, so the border pixel repeats beyond the edge. With radius 0 each box divides by 1
    // and the mask stays as drawn.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int xx = std::clamp(x + k, 0, w - 1);
                    sum += a[y * w + xx];
                }
                tmp[y * w + x] = sum / (2 * radius + 1);
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int yy = std::clamp(y + k, 0, h - 1);
                    sum += tmp[yy * w + x];
                }
                a[y * w + x] = sum / (2 * radius + 1);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t alpha = static_cast<uint32_t>(std::lround(a[y * w + x]));
            // Writes colour 0 with the blurred alpha; premultiplied, that is black at that
            // opacity. Any colour of the mask is lost, which suits the black shadow mask.
            data[y * stride + x] = alpha << 24;  // black, premultiplied
        }
    }
    cairo_surface_mark_dirty(surface);
}

// A white rounded body inset by the shadow, over a soft shadow of the given strength.
void ShadowedBody(cairo_t* cr, int size, int shadow, double radius, double strength) {
    // The mask covers the whole picture. The body shape is drawn on it 2 pixels lower than the
    // real body, so the shadow falls mostly below it. Strength is the shadow's peak opacity.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* m = cairo_create(mask);
    cairo_set_source_rgba(m, 0, 0, 0, strength);
    RoundRect(m, shadow, shadow + 2, size - 2 * shadow, size - 2 * shadow, radius);
    cairo_fill(m);
    cairo_destroy(m);
    // Integer division: a shadow of 2 gives radius 0 and no blur, while 9 gives 3.
    BlurAlpha(mask, shadow / 3);
    cairo_set_source_surface(cr, mask, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(mask);
    // The white body goes over the shadow at the unshifted inset, so only the blurred rim around
    // it stays visible.
    FillRound(cr, shadow, shadow, size - 2 * shadow, size - 2 * shadow, radius, kWhite);
    // A 6% black hairline marks the body's edge where the shadow is faint.
    StrokeRound(cr, shadow, shadow, size - 2 * shadow, size - 2 * shadow, radius,
                Hex(0x000000, 0.06));
}

// A faint full ring at 20% of the colour's alpha, then a solid arc of 0.6π. The arc starts at the
// top on frame 0 and turns a quarter per frame (frame 1 starts at the right), so four frames make
// one full turn.
void Spinner(cairo_t* cr, double cx, double cy, int frame, const Rgba& color) {
    const double r = 5.5;
    LineStyle(cr, {color.r, color.g, color.b, color.a * 0.2}, 2.0);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    LineStyle(cr, color, 2.0);
    const double start = -M_PI / 2 + frame * M_PI / 2;
    cairo_arc(cr, cx, cy, r, start, start + M_PI * 0.6);
    cairo_stroke(cr);
}

// One output picture. The id names its array in the generated source and its optional PNG file.
// draw gets a context on a fresh, fully transparent surface of width by height.
struct Picture {
    int id;
    int width;
    int height;
    std::function<void(cairo_t*)> draw;
};

// A strip of n frames of w x h, each drawn by the function with its index.
Picture Strip(int id, int w, int h, int n, std::function<void(cairo_t*, int)> frame) {
    // The frames sit side by side, so the picture is w·n wide; a 24×32 button with 4 frames is
    // 96×32. Each frame is shifted to its cell and clipped there, so drawing past the cell never
    // spills into a neighbour. Restore resets both. The frame function is captured by value
    // because the lambda outlives this call.
    return {id, w * n, h, [=](cairo_t* cr) {
                for (int i = 0; i < n; ++i) {
                    cairo_save(cr);
                    cairo_translate(cr, i * w, 0);
                    cairo_rectangle(cr, 0, 0, w, h);
                    cairo_clip(cr);
                    frame(cr, i);
                    cairo_restore(cr);
                }
            }};
}

// Scale multiplies both the geometry and the line width. At scale 1 with top 0.5, the head circle
// spans y 1.5 to 8.5 and the shoulders end at y 15.5, inside a 16-pixel icon.
void HeadAndShoulders(cairo_t* cr, double cx, double top, double scale, const Rgba& c) {
    LineStyle(cr, c, 1.5 * scale);
    cairo_arc(cr, cx, top + 4.5 * scale, 3.5 * scale, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - 6 * scale, top + 15 * scale);
    cairo_curve_to(cr, cx - 6 * scale, top + 10 * scale, cx + 6 * scale, top + 10 * scale,
                   cx + 6 * scale, top + 15 * scale);
    cairo_stroke(cr);
}

// A circle of radius 15 centred at 16 fills a 32-pixel icon with a 1-pixel margin. The glyph
// starts with a white 2.5-unit line already set and must stroke or fill its own path.
void IconCircle(cairo_t* cr, const Rgba& fill, const std::function<void(cairo_t*)>& glyph) {
    Set(cr, fill);
    cairo_arc(cr, 16, 16, 15, 0, 2 * M_PI);
    cairo_fill(cr);
    LineStyle(cr, kWhite, 2.5);
    glyph(cr);
}

// One line of text with its top left corner at (x, y).
void Text(cairo_t* cr, double x, double y, const char* utf8, int pixels, bool bold, const Rgba& c) {
    // The layout is made from cr, so it takes the current transform; the sample code's letters
    // rely on this to come out rotated. The size is absolute, in pixels times PANGO_SCALE. The
    // font and layout are released before returning.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "WenQuanYi Micro Hei");
    pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, utf8, -1);
    Set(cr, c);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// A rectangle with only its left corners rounded.
void LeftRoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    // Starts at the top right, runs the square right edge down, then rounds only the two left
    // corners. The close draws the top edge back.
    cairo_move_to(cr, x + w, y);
    cairo_line_to(cr, x + w, y + h);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Three circles over a rounded base bar, each filled separately in the same colour. Everything
// scales, so at scale 1 the cloud spans about x−10 to x+38.
void Cloud(cairo_t* cr, double x, double y, double scale, const Rgba& c) {
    Set(cr, c);
    cairo_arc(cr, x, y, 10 * scale, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, x + 13 * scale, y - 6 * scale, 13 * scale, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, x + 28 * scale, y, 10 * scale, 0, 2 * M_PI);
    cairo_fill(cr);
    RoundRect(cr, x, y - 2 * scale, 28 * scale, 12 * scale, 6 * scale);
    cairo_fill(cr);
}

// The login window's picture: a light pane on the left with the account system's orb, its
// orbit and clouds; the headline on the plain picture only (the promotion writes over the
// middle of the pane).
void LoginBackground(cairo_t* cr, bool withHeadline) {
    // Clipping to the left-rounded pane keeps every later shape inside it. The rest of the picture
    // stays transparent, since the surface starts that way.
    const double paneWidth = 349;
    const double height = P::kLoginBackgroundSize.height;
    cairo_save(cr);
    LeftRoundRect(cr, 0, 0, paneWidth, height, 8);
    cairo_clip(cr);
    // A diagonal wash from a slightly deeper blue at the top left to near white at the bottom
    // right.
    cairo_pattern_t* wash = cairo_pattern_create_linear(0, 0, paneWidth, height);
    cairo_pattern_add_color_stop_rgb(wash, 0, 0.91, 0.95, 1.0);
    cairo_pattern_add_color_stop_rgb(wash, 1, 0.97, 0.98, 1.0);
    cairo_set_source(cr, wash);
    cairo_paint(cr);
    cairo_pattern_destroy(wash);
    // The orb rising from the lower right corner of the pane, with its orbit.
    const double cx = 262;
    const double cy = 330;
    // A radial glow that fades from 22% to nothing over 150 pixels around the orb's centre.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 10, cx, cy, 150);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.18, 0.50, 0.98, 0.22);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.18, 0.50, 0.98, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    // The orb's gradient runs diagonally across its 120-pixel box. The 22% white disc up and to
    // the left of the centre acts as its highlight.
    cairo_pattern_t* orb = cairo_pattern_create_linear(cx - 60, cy - 60, cx + 60, cy + 60);
    cairo_pattern_add_color_stop_rgb(orb, 0, 0.36, 0.64, 1.0);
    cairo_pattern_add_color_stop_rgb(orb, 1, 0.10, 0.36, 0.85);
    cairo_set_source(cr, orb);
    cairo_arc(cr, cx, cy, 62, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(orb);
    Set(cr, Hex(0xFFFFFF, 0.22));
    cairo_arc(cr, cx - 20, cy - 24, 22, 0, 2 * M_PI);
    cairo_fill(cr);
    // The orbit's ellipse is built under a rotated, flattened transform, but the matrix is
    // restored before the stroke. cairo keeps the path in device space, so the shape stays
    // elliptical while the line keeps an even 2-pixel width.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, -0.42);
    cairo_scale(cr, 1.0, 0.36);
    cairo_arc(cr, 0, 0, 118, 0, 2 * M_PI);
    cairo_restore(cr);
    LineStyle(cr, Hex(0x2D7FF9, 0.55), 2.0);
    cairo_stroke(cr);
    Set(cr, kAccent);
    // A small solid accent dot to the left of the orb, in the orbit's region.
    cairo_arc(cr, cx - 104, cy + 4, 6, 0, 2 * M_PI);
    cairo_fill(cr);
    Cloud(cr, 46, 300, 1.3, Hex(0xFFFFFF, 0.95));
    Cloud(cr, 150, 262, 0.8, Hex(0xFFFFFF, 0.85));
    Cloud(cr, 270, 70, 0.9, Hex(0xFFFFFF, 0.9));
    // Small stars of light.
    for (const auto& [x, y, r] : {std::tuple{84.0, 64.0, 2.0},
                                  {212.0, 40.0, 1.5},
                                  {318.0, 160.0, 2.0},
                                  {40.0, 220.0, 1.5}}) {
        Set(cr, Hex(0x2D7FF9, 0.35));
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // The headline version places a large title and two lines of text down the pane. The other
    // places only a small title at the top.
    if (withHeadline) {
        Text(cr, 36, 104, "云朵帐号", 28, true, Hex(0x1F2D3D));
        Text(cr, 38, 152, "一个帐号，收藏夹、浏览器设置与保存的密码", 13, false, Hex(0x58718D));
        Text(cr, 38, 174, "在每一台电脑上都与你同在。", 13, false, Hex(0x58718D));
    } else {
        Text(cr, 36, 40, "云朵帐号", 18, true, Hex(0x1F2D3D));
    }
    // Drops the pane clip taken at the start.
    cairo_restore(cr);
}

// The list order is the order of the arrays and of the resource table in the output. Ids must be
// unique, because each one names an array kPng<id>; a repeated id would define the same array
// twice.
std::vector<Picture> AllPictures() {
    std::vector<Picture> pictures;
    // Drawn at 96 so that it stays sharp at the 48 pixels of a card and the host's sizes.
    pictures.push_back({P::kAccountLoggedOut, 96, 96, [](cairo_t* cr) {
                            // Drawn in 32-unit coordinates and scaled 3 times up to the 96 pixels.
                            cairo_scale(cr, 3, 3);
                            Set(cr, Hex(0xEEF1F4));
                            cairo_arc(cr, 16, 16, 15.5, 0, 2 * M_PI);
                            cairo_fill(cr);
                            cairo_save(cr);
                            // Clips to the disc so that the shoulders, a half disc reaching y
                            // 41.5, are cut off at the circle's edge.
                            cairo_arc(cr, 16, 16, 15.5, 0, 2 * M_PI);
                            cairo_clip(cr);
                            Set(cr, Hex(0xA9B0B8));
                            cairo_arc(cr, 16, 13, 5.5, 0, 2 * M_PI);
                            cairo_fill(cr);
                            // In cairo's y-down space, angles from π to 2π sweep across the top,
                            // so this is the upper half disc.
                            cairo_arc(cr, 16, 31, 10.5, M_PI, 2 * M_PI);
                            cairo_fill(cr);
                            cairo_restore(cr);
                        }});
    // Shadow widths come from the shared picture ids, so the toolkit and these pictures agree on
    // the inset.
    pictures.push_back({P::kWindowFrame, 64, 64,
                        [](cairo_t* cr) { ShadowedBody(cr, 64, P::kFrameShadow, 8, 0.20); }});
    pictures.push_back({P::kMenuFrame, 48, 48,
                        [](cairo_t* cr) { ShadowedBody(cr, 48, P::kMenuShadow, 6, 0.18); }});
    pictures.push_back({P::kPanelBackground, 16, 16, [](cairo_t* cr) {
                            FillRound(cr, 0, 0, 16, 16, 6, kPanel);
                            StrokeRound(cr, 0, 0, 16, 16, 6, kHairline);
                        }});
    // Four states indexed into fills, in the order of the palette's names: normal, hover, pressed
    // and disabled.
    pictures.push_back(Strip(P::kButtonPrimary, 24, 32, 4, [](cairo_t* cr, int state) {
        const Rgba fills[] = {kAccent, kAccentHover, kAccentPressed, kAccentDisabled};
        FillRound(cr, 0, 0, 24, 32, 4, fills[state]);
        // Only states 0 and 1 get the faint light edge. Pressed and disabled buttons stay flat.
        if (state < 2) {
            // A faint light edge on top gives the filled button some depth.
            Set(cr, Hex(0xFFFFFF, 0.12));
            cairo_rectangle(cr, 4, 1, 16, 1);
            cairo_fill(cr);
        }
    }));
    // Secondary buttons change both their fill and their frame per state. State 3 reuses white
    // with the lightest frame.
    pictures.push_back(Strip(P::kButtonSecondary, 24, 32, 4, [](cairo_t* cr, int state) {
        const Rgba fills[] = {kWhite, kPanel, Hex(0xECEFF3), kWhite};
        const Rgba frames[] = {kFrame, Hex(0xB8BFC8), Hex(0xA9B0B8), kHairline};
        FillRound(cr, 0, 0, 24, 32, 4, fills[state]);
        StrokeRound(cr, 0, 0, 24, 32, 4, frames[state]);
    }));
    // States 1 and 2 first fill the whole cell with a tinted halo. The white body inset by
    // kEditRing then covers the middle, so only a ring as wide as kEditRing shows around the
    // frame.
    pictures.push_back(Strip(P::kEditFrame, 28, 36, 3, [](cairo_t* cr, int state) {
        const int ring = P::kEditRing;
        if (state == 1) {
            FillRound(cr, 0, 0, 28, 36, 6, Hex(0x2D7FF9, 0.25));
        } else if (state == 2) {
            FillRound(cr, 0, 0, 28, 36, 6, Hex(0xE5484D, 0.18));
        }
        FillRound(cr, ring, ring, 28 - 2 * ring, 36 - 2 * ring, 4, kWhite);
        const Rgba frames[] = {kFrame, kAccent, kError};
        StrokeRound(cr, ring, ring, 28 - 2 * ring, 36 - 2 * ring, 4, frames[state]);
    }));
    pictures.push_back(Strip(P::kCheckBox, 16, 16, 6, [](cairo_t* cr, int state) {
        // Six states, traced through these tests: 0 off, 1 off with hover, 2 on, 3 on with hover,
        // 4 off disabled, 5 on disabled.
        const bool on = state == 2 || state == 3 || state == 5;
        const bool hover = state == 1 || state == 3;
        const bool disabled = state >= 4;
        if (on) {
            FillRound(cr, 1, 1, 14, 14, 3,
                      disabled ? kAccentDisabled
                      : hover  ? kAccentHover
                               : kAccent);
            LineStyle(cr, kWhite, 1.8);
            cairo_move_to(cr, 4.5, 8.2);
            cairo_line_to(cr, 7, 10.7);
            cairo_line_to(cr, 11.7, 5.5);
            cairo_stroke(cr);
        } else {
            FillRound(cr, 1, 1, 14, 14, 3, disabled ? kPanel : kWhite);
            // A disabled box ignores hover: the disabled test comes first in the chain.
            StrokeRound(cr, 1, 1, 14, 14, 3, disabled ? kHairline : hover ? kAccent : kFrame);
        }
    }));
    pictures.push_back(Strip(P::kSwitch, 28, 16, 4, [](cairo_t* cr, int state) {
        // Four states: 0 off, 1 on, 2 off disabled, 3 on disabled. The knob sits at x 8 when off
        // and at x 20 when on. Its shadow is the same circle drawn 0.6 pixels lower.
        const bool on = state == 1 || state == 3;
        const bool disabled = state >= 2;
        const Rgba track =
            on ? (disabled ? kAccentDisabled : kAccent) : (disabled ? kHairline : Hex(0xC4CAD1));
        FillRound(cr, 0, 0, 28, 16, 8, track);
        const double knob = on ? 20 : 8;
        Set(cr, Hex(0x000000, 0.15));
        cairo_arc(cr, knob, 8.6, 6, 0, 2 * M_PI);
        cairo_fill(cr);
        Set(cr, kWhite);
        cairo_arc(cr, knob, 8, 6, 0, 2 * M_PI);
        cairo_fill(cr);
    }));
    // Four quarter-turn frames of the same spinner, in the accent colour and in white.
    pictures.push_back(Strip(P::kBusy, 16, 16, 4,
                             [](cairo_t* cr, int frame) { Spinner(cr, 8, 8, frame, kAccent); }));
    pictures.push_back(Strip(P::kBusyWhite, 16, 16, 4,
                             [](cairo_t* cr, int frame) { Spinner(cr, 8, 8, frame, kWhite); }));
    pictures.push_back(Strip(P::kCloseButton, 24, 24, 3, [](cairo_t* cr, int state) {
        // State 0 draws no background. States 1 and 2 get a light and a slightly darker rounded
        // square behind the cross.
        if (state > 0) {
            FillRound(cr, 0, 0, 24, 24, 4, state == 1 ? Hex(0xEEF0F3) : Hex(0xE1E4E8));
        }
        LineStyle(cr, state == 0 ? Hex(0x8A919A) : kIcon);
        cairo_move_to(cr, 8, 8);
        cairo_line_to(cr, 16, 16);
        cairo_move_to(cr, 16, 8);
        cairo_line_to(cr, 8, 16);
        cairo_stroke(cr);
    }));
    pictures.push_back(Strip(P::kDropArrow, 16, 16, 3, [](cairo_t* cr, int state) {
        LineStyle(cr, state == 0 ? Hex(0x8A919A) : state == 1 ? kIcon : kAccent);
        cairo_move_to(cr, 4.5, 6.5);
        cairo_line_to(cr, 8, 10);
        cairo_line_to(cr, 11.5, 6.5);
        cairo_stroke(cr);
    }));
    // State 0 is a light grey row and state 1 a 10% accent tint. Both are filled rounded
    // rectangles.
    pictures.push_back(Strip(P::kRow, 16, 28, 2, [](cairo_t* cr, int state) {
        FillRound(cr, 0, 0, 16, 28, 4, state == 0 ? Hex(0xF1F3F6) : Hex(0x2D7FF9, 0.10));
    }));
    pictures.push_back(Strip(P::kRowButton, 16, 16, 2, [](cairo_t* cr, int state) {
        // The hover state adds a faint red disc under the cross and turns the cross red.
        if (state == 1) {
            Set(cr, Hex(0xE5484D, 0.12));
            cairo_arc(cr, 8, 8, 8, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        LineStyle(cr, state == 1 ? kError : Hex(0x8A919A), 1.5);
        cairo_move_to(cr, 5.5, 5.5);
        cairo_line_to(cr, 10.5, 10.5);
        cairo_move_to(cr, 10.5, 5.5);
        cairo_line_to(cr, 5.5, 10.5);
        cairo_stroke(cr);
    }));
    pictures.push_back({P::kIconInformation, 32, 32, [](cairo_t* cr) {
                            // Information draws a stem with its dot above; warning below reverses
                            // them, with the dot underneath.
                            IconCircle(cr, kAccent, [](cairo_t* c) {
                                cairo_move_to(c, 16, 14.5);
                                cairo_line_to(c, 16, 22.5);
                                cairo_stroke(c);
                                cairo_arc(c, 16, 9.5, 1.6, 0, 2 * M_PI);
                                cairo_fill(c);
                            });
                        }});
    pictures.push_back({P::kIconWarning, 32, 32, [](cairo_t* cr) {
                            IconCircle(cr, Hex(0xFF7E00), [](cairo_t* c) {
                                cairo_move_to(c, 16, 8.5);
                                cairo_line_to(c, 16, 17.5);
                                cairo_stroke(c);
                                cairo_arc(c, 16, 22.5, 1.6, 0, 2 * M_PI);
                                cairo_fill(c);
                            });
                        }});
    pictures.push_back({P::kIconError, 32, 32, [](cairo_t* cr) {
                            IconCircle(cr, kError, [](cairo_t* c) {
                                cairo_move_to(c, 11.5, 11.5);
                                cairo_line_to(c, 20.5, 20.5);
                                cairo_move_to(c, 20.5, 11.5);
                                cairo_line_to(c, 11.5, 20.5);
                                cairo_stroke(c);
                            });
                        }});
    pictures.push_back({P::kIconQuestion, 32, 32, [](cairo_t* cr) {
                            IconCircle(cr, kAccent, [](cairo_t* c) {
                                // The arc from π to 2.3π runs over the top and down the right
                                // side. The line then continues it to 16, 18.5 to form the hook,
                                // with the dot below.
                                cairo_arc(c, 16, 12.5, 4, M_PI, 2.3 * M_PI);
                                cairo_line_to(c, 16, 18.5);
                                cairo_stroke(c);
                                cairo_arc(c, 16, 23, 1.6, 0, 2 * M_PI);
                                cairo_fill(c);
                            });
                        }});
    pictures.push_back(
        {P::kIconUser, 16, 16, [](cairo_t* cr) { HeadAndShoulders(cr, 8, 0.5, 1.0, kIcon); }});
    pictures.push_back({P::kIconLock, 16, 16, [](cairo_t* cr) {
                            LineStyle(cr, kIcon);
                            // A lock body, then the shackle as the upper half circle of radius 3
                            // from x 5 to x 11, with short stubs down to the body. A filled dot
                            // marks the keyhole.
                            RoundRect(cr, 3, 7, 10, 7.5, 1.5);
                            cairo_stroke(cr);
                            cairo_arc(cr, 8, 6.5, 3, M_PI, 2 * M_PI);
                            cairo_line_to(cr, 11, 7);
                            cairo_move_to(cr, 5, 7);
                            cairo_line_to(cr, 5, 6.5);
                            cairo_stroke(cr);
                            cairo_arc(cr, 8, 10.8, 1.1, 0, 2 * M_PI);
                            cairo_fill(cr);
                        }});
    pictures.push_back({P::kIconMail, 16, 16, [](cairo_t* cr) {
                            LineStyle(cr, kIcon);
                            RoundRect(cr, 2, 3.5, 12, 9, 1.5);
                            cairo_stroke(cr);
                            cairo_move_to(cr, 2.8, 4.5);
                            cairo_line_to(cr, 8, 8.8);
                            cairo_line_to(cr, 13.2, 4.5);
                            cairo_stroke(cr);
                        }});
    pictures.push_back({P::kLogo, 40, 40, [](cairo_t* cr) {
                            // A rounded square with a diagonal blue gradient, under a white orb
                            // and a tilted orbit. The orbit uses the same
                            // build-then-restore-then-stroke order as the login picture.
                            cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 40, 40);
                            cairo_pattern_add_color_stop_rgb(gradient, 0, 0.29, 0.60, 1.0);
                            cairo_pattern_add_color_stop_rgb(gradient, 1, 0.10, 0.36, 0.85);
                            cairo_set_source(cr, gradient);
                            RoundRect(cr, 0, 0, 40, 40, 10);
                            cairo_fill(cr);
                            cairo_pattern_destroy(gradient);
                            // An orb with an orbit: the account system's mark.
                            Set(cr, kWhite);
                            cairo_arc(cr, 20, 20, 6.5, 0, 2 * M_PI);
                            cairo_fill(cr);
                            cairo_save(cr);
                            cairo_translate(cr, 20, 20);
                            cairo_rotate(cr, -0.45);
                            cairo_scale(cr, 1.0, 0.42);
                            cairo_arc(cr, 0, 0, 13, 0, 2 * M_PI);
                            cairo_restore(cr);
                            LineStyle(cr, Hex(0xFFFFFF, 0.85), 2.0);
                            cairo_stroke(cr);
                        }});
    // Both login pictures share one size. Only the headline flag tells them apart.
    pictures.push_back({P::kLoginBackground, P::kLoginBackgroundSize.width,
                        P::kLoginBackgroundSize.height,
                        [](cairo_t* cr) { LoginBackground(cr, true); }});
    pictures.push_back({P::kLoginPromotionBackground, P::kLoginBackgroundSize.width,
                        P::kLoginBackgroundSize.height,
                        [](cairo_t* cr) { LoginBackground(cr, false); }});
    pictures.push_back({P::kIconFavorites, 20, 20, [](cairo_t* cr) {
                            LineStyle(cr, kAccent);
                            // Ten points, 36° apart and alternating between outer radius 8.2 and
                            // inner radius 3.8, make a five-pointed star. For example, i = 0 lands
                            // at (10, 10.6 − 8.2) = (10, 2.4), its top tip. The centre at y 10.6
                            // sits a little low to balance the star in the 20-pixel box.
                            for (int i = 0; i < 10; ++i) {
                                const double angle = -M_PI / 2 + i * M_PI / 5;
                                const double r = i % 2 == 0 ? 8.2 : 3.8;
                                const double x = 10 + r * std::cos(angle);
                                const double y = 10.6 + r * std::sin(angle);
                                // The first point starts the path. The rest extend it, and
                                // close_path adds the last edge back to the tip.
                                i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
                            }
                            cairo_close_path(cr);
                            cairo_stroke(cr);
                        }});
    pictures.push_back({P::kIconReminders, 20, 20, [](cairo_t* cr) {
                            LineStyle(cr, kAccent);
                            // The bell's outline is a base line and four curves. The short line
                            // below it is the clapper.
                            cairo_move_to(cr, 4.5, 14.5);
                            cairo_line_to(cr, 15.5, 14.5);
                            cairo_curve_to(cr, 14, 13, 14.5, 11, 14.5, 8.5);
                            cairo_curve_to(cr, 14.5, 5.5, 12.5, 3.5, 10, 3.5);
                            cairo_curve_to(cr, 7.5, 3.5, 5.5, 5.5, 5.5, 8.5);
                            cairo_curve_to(cr, 5.5, 11, 6, 13, 4.5, 14.5);
                            cairo_stroke(cr);
                            cairo_move_to(cr, 8.5, 17);
                            cairo_line_to(cr, 11.5, 17);
                            cairo_stroke(cr);
                        }});
    pictures.push_back({P::kIconPasswords, 20, 20, [](cairo_t* cr) {
                            LineStyle(cr, kAccent);
                            // A ring for the key's bow and a shaft to the right with two teeth
                            // hanging down.
                            cairo_arc(cr, 7, 10, 3.8, 0, 2 * M_PI);
                            cairo_stroke(cr);
                            cairo_move_to(cr, 10.8, 10);
                            cairo_line_to(cr, 17, 10);
                            cairo_move_to(cr, 15, 10);
                            cairo_line_to(cr, 15, 13);
                            cairo_move_to(cr, 12.8, 10);
                            cairo_line_to(cr, 12.8, 12.5);
                            cairo_stroke(cr);
                        }});
    pictures.push_back(
        {P::kIconOptions, 20, 20, [](cairo_t* cr) {
             LineStyle(cr, kAccent);
             // Eight radial strokes at 45° steps, from radius 5.6 to 7.6, form the gear's teeth
             // around a ring of radius 5 and a hub of radius 2.
             for (int i = 0; i < 8; ++i) {
                 const double angle = i * M_PI / 4;
                 cairo_move_to(cr, 10 + 5.6 * std::cos(angle), 10 + 5.6 * std::sin(angle));
                 cairo_line_to(cr, 10 + 7.6 * std::cos(angle), 10 + 7.6 * std::sin(angle));
             }
             cairo_stroke(cr);
             cairo_arc(cr, 10, 10, 5, 0, 2 * M_PI);
             cairo_stroke(cr);
             cairo_arc(cr, 10, 10, 2, 0, 2 * M_PI);
             cairo_stroke(cr);
         }});
    pictures.push_back({P::kSamplePictureCode, 120, 44, [](cairo_t* cr) {
                            FillRound(cr, 0, 0, 120, 44, 4, Hex(0xF4F7FB));
                            const char* letters[] = {"7", "K", "p", "4", "Q"};
                            for (int i = 0; i < 5; ++i) {
                                cairo_save(cr);
                                // Letters step 20 pixels right and alternate between y 9 and 12.
                                // The rotation (i % 3 − 1)·0.22 gives −0.22, 0, 0.22, −0.22 and 0
                                // for the five letters, and Text follows it because its layout
                                // uses the current transform.
                                cairo_translate(cr, 10 + i * 20, 9 + (i % 2) * 3);
                                cairo_rotate(cr, (i % 3 - 1) * 0.22);
                                Text(cr, 0, 0, letters[i], 21, true,
                                     i % 2 == 0 ? Hex(0x2B4C7E) : Hex(0x7A3E9D));
                                cairo_restore(cr);
                            }
                            // A translucent curve drawn across all the letters.
                            LineStyle(cr, Hex(0x5F6670, 0.55), 1.2);
                            cairo_move_to(cr, 4, 30);
                            cairo_curve_to(cr, 40, 8, 80, 40, 116, 14);
                            cairo_stroke(cr);
                        }});
    return pictures;
}

// The write callback of cairo's PNG stream. The closure is the std::string being filled, and each
// chunk is appended with success reported.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Each picture gets a fresh transparent surface of its size. The context is destroyed before the
// surface is encoded, so the PNG holds everything that was drawn.
std::string Render(const Picture& picture) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    picture.draw(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, &AppendBytes, &png);
    cairo_surface_destroy(surface);
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an output path it prints the usage and exits with 2.
    if (argc < 2) {
        std::cerr << "usage: nimbo-ui-pictures OUTPUT.cpp [PNG-FOLDER]\n";
        return 2;
    }
    // Binary mode keeps the written bytes exactly as they are generated.
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by nimbo-ui-pictures at build time: the toolkit's PNG resources.\n"
           "#include \"ui/toolkit/PictureResources.h\"\n\nnamespace {\n\n";
    const std::vector<Picture> pictures = AllPictures();
    for (const Picture& picture : pictures) {
        const std::string png = Render(picture);
        // With a third argument, each PNG is also written into that folder as <id>.png. The folder
        // must already exist.
        if (argc > 2) {
            std::ofstream(std::string(argv[2]) + "/" + std::to_string(picture.id) + ".png",
                          std::ios::binary)
                << png;
        }
        out << "constexpr unsigned char kPng" << picture.id << "[] = {";
        for (size_t i = 0; i < png.size(); ++i) {
            // Each byte goes through uint8_t before int, so bytes above 127 print as 128 to 255
            // rather than as negatives. A new line starts every 20 bytes.
            out << (i % 20 == 0 ? "\n    " : "") << static_cast<int>(static_cast<uint8_t>(png[i]))
                << ",";
        }
        out << "\n};\n\n";
    }
    // The table pairs each id with a view of its bytes, in AllPictures order.
    out << "const X::PictureResource kResources[] = {\n";
    for (const Picture& picture : pictures) {
        out << "    {" << picture.id << ", {reinterpret_cast<const char*>(kPng" << picture.id
            << "), sizeof kPng" << picture.id << "}},\n";
    }
    out << "};\n\n}  // namespace\n\nnamespace X {\n\nstd::span<const PictureResource> "
           "PictureResources() {\n    return kResources;\n}\n\n}  // namespace X\n";
    // A failed write anywhere leaves the stream's fail state set, so the exit code is 1.
    return out ? 0 : 1;
}
