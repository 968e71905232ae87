/*
 * Draws on a cairo ARGB32 image surface: either the canvas's own surface or an Image's surface.
 * Shape methods set the colour and a path, then fill or stroke it. Pictures go through PaintNine,
 * and stretched copies of pictures that allow it are kept on the Image. Text is laid out with
 * Pango. Per-thread caches hold font descriptions, measured sizes and laid-out texts, keyed by
 * font, fitting and text; a scaled or rotated context gets a fresh layout instead. The caret
 * functions turn UTF-16 indices into the UTF-8 byte offsets that Pango works with.
 */
#include "ui/toolkit/Canvas.h"

// The platform's TRUE and FALSE first: the text library defines them as macros.
#include "nimbo/Strings.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace X {

namespace {

// Unpacks 0xAARRGGBB into cairo's 0..1 components; for example, 0x80FF0000 is red at alpha
// 128/255, about 0.5.
void SetColor(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is capped at half the shorter side; for example, a 20x10 rectangle with radius 8
    // gets 5, giving fully round ends. A radius of 0 or less gives a plain rectangle.
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A new sub-path keeps the first arc from being joined by a line to the current point. The
    // four arcs run clockwise from the top-right corner in cairo's downward y, and each straight
    // side joins one arc's end to the next arc's start.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

std::string FontKey(const Font& font) {
    // The key leaves out underline, so callers that depend on it append "u" themselves.
    return font.family + "/" + std::to_string(font.size) + (font.bold ? "b" : "");
}

// Texts measured before: a window measures the same texts at every repaint. Bounded, so a long
// run of changing texts cannot grow it without end.
struct Measures {
    static constexpr size_t kMaxEntries = 1024;
    std::unordered_map<std::string, Size> sizes;
    void Keep(const std::string& key, Size size) {
        // When full, the cache is emptied at once rather than one entry being evicted; later texts
        // are measured again.
        if (sizes.size() >= kMaxEntries) {
            sizes.clear();
        }
        sizes.emplace(key, size);
    }
};

Measures& MeasuredTexts() {
    // thread_local, so each thread measures into its own cache without locking.
    thread_local Measures measures;
    return measures;
}

// Font descriptions are made once per font; layouts are cheap to make per text.
struct FontCache {
    std::unordered_map<std::string, PangoFontDescription*> fonts;
    // Runs at thread exit and frees every description made on that thread.
    ~FontCache() {
        for (auto& [key, description] : fonts) {
            pango_font_description_free(description);
        }
    }
    const PangoFontDescription* Get(const Font& font) {
        // operator[] inserts a null entry for a new key; assigning through the reference then
        // fills that map slot.
        PangoFontDescription*& description = fonts[FontKey(font)];
        if (description == nullptr) {
            description = pango_font_description_new();
            pango_font_description_set_family(description, font.family.c_str());
            // An absolute size takes font.size as device units scaled to Pango units, not as
            // points.
            pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
            pango_font_description_set_weight(description,
                                              font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        }
        return description;
    }
};

FontCache& Fonts() {
    thread_local FontCache cache;
    return cache;
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

LayoutPtr MakeLayout(cairo_t* cr, const std::string& utf8, const Font& font) {
    // The layout takes its font options and resolution from cr.
    LayoutPtr layout(pango_cairo_create_layout(cr));
    pango_layout_set_font_description(layout.get(), Fonts().Get(font));
    // The byte length is passed explicitly, so the text needs no terminating NUL.
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    if (font.underline) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout.get(), attributes);
        // The layout keeps its own reference to the attribute list, so this one is released.
        pango_attr_list_unref(attributes);
    }
    return layout;
}

void FitToWidth(PangoLayout* layout, int width, TextAlign align) {
    // Pango widths are in Pango units, PANGO_SCALE per pixel.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_alignment(layout, align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                       : align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT);
}

// A context for measuring, made once per thread.
cairo_t* MeasuringContext() {
    struct Holder {
        // A 1x1 surface is enough: only the context's settings are used for layout, and nothing is
        // drawn into it.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Holder() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    thread_local Holder holder;
    return holder.cr;
}

// How a text is fitted to its box when laid out.
enum class Fit { None, Cut, Wrap };

void ApplyFit(PangoLayout* layout, Fit fit, int width, TextAlign align) {
    // Fit::None sets no width, so the text stays on one line however long it is.
    if (fit != Fit::None) {
        FitToWidth(layout, width, align);
    }
    if (fit == Fit::Cut) {
        // Cut keeps one line and ends it with an ellipsis when it is wider than width. Wrap breaks
        // between words and falls back to breaking between characters within a word.
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else if (fit == Fit::Wrap) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
}

// Texts laid out before, with their font and fitting: a repaint shows the same texts again without
// shaping them again. Made on the thread's measuring context, which draws the same on every
// unscaled picture. Bounded, so a long run of changing texts cannot grow it without end.
struct Layouts {
    static constexpr size_t kMaxEntries = 512;
    std::unordered_map<std::string, LayoutPtr> kept;
};

PangoLayout* KeptLayout(const std::string& utf8, const Font& font, Fit fit, int width,
                        TextAlign align) {
    thread_local Layouts layouts;
    // Width and alignment are part of the key only for fitted texts, since an unfitted layout does
    // not depend on them. The 0x1F separator keeps the text from running into the width digits.
    std::string key = FontKey(font) + (font.underline ? "u" : "");
    if (fit != Fit::None) {
        key += '/' + std::to_string(static_cast<int>(fit)) + '/' + std::to_string(width) + '/' +
               std::to_string(static_cast<int>(align));
    }
    key += '\x1f' + utf8;
    // The cache owns the returned layout. A later miss on the same thread can clear the cache, so
    // the caller uses the pointer before laying out again.
    if (const auto found = layouts.kept.find(key); found != layouts.kept.end()) {
        return found->second.get();
    }
    // When full, the whole cache is dropped, as with the measured sizes.
    if (layouts.kept.size() >= Layouts::kMaxEntries) {
        layouts.kept.clear();
    }
    LayoutPtr layout = MakeLayout(MeasuringContext(), utf8, font);
    ApplyFit(layout.get(), fit, width, align);
    PangoLayout* kept = layout.get();
    layouts.kept.emplace(std::move(key), std::move(layout));
    return kept;
}

// The layout to show a text with on cr: a kept one, unless cr is scaled or turned, where glyphs
// are shaped for the transformation and the text is laid out on cr itself (held by fresh).
PangoLayout* LayoutToShow(cairo_t* cr, std::u16string_view text, const Font& font, Fit fit,
                          int width, TextAlign align, LayoutPtr& fresh) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    const std::string utf8 = nimbo::WideToUtf8(text);
    // Only the scale and rotation terms are checked, so a merely translated context still uses
    // kept layouts.
    if (matrix.xx == 1 && matrix.yy == 1 && matrix.xy == 0 && matrix.yx == 0) {
        return KeptLayout(utf8, font, fit, width, align);
    }
    // fresh owns this layout, and the caller keeps fresh in scope until it has drawn it.
    fresh = MakeLayout(cr, utf8, font);
    ApplyFit(fresh.get(), fit, width, align);
    return fresh.get();
}

Size LayoutSize(PangoLayout* layout) {
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    return {width, height};
}

// The UTF-8 bytes of one UTF-16 unit; a surrogate pair's four count for its first unit.
int Utf8Length(char16_t unit) {
    // Counts bytes as UTF-8 would for each unit: ASCII is 1 byte, below 0x800 is 2, and other
    // units are 3. A high surrogate counts the pair's 4 bytes and the low surrogate counts 0; for
    // example, D83D then DE00 give 4 and then 0.
    if (unit < 0x80) {
        return 1;
    }
    if (unit < 0x800) {
        return 2;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        return 4;
    }
    return unit >= 0xDC00 && unit <= 0xDFFF ? 0 : 3;
}

// The UTF-8 byte offset of the index-th UTF-16 unit.
size_t Utf8Offset(std::u16string_view text, size_t index) {
    // The index is clamped to the text's length, and the prefix is converted and measured, which
    // costs time in proportion to index.
    return nimbo::WideToUtf8(text.substr(0, std::min(index, text.size()))).size();
}

// The part source of the surface stretched to dest in nine pieces; the margins of nine keep their
// size, and margins larger than the destination shrink evenly rather than overlap.
void PaintNine(cairo_t* cr, cairo_surface_t* surface, const Rect& source, const Rect& dest,
               const Edges& nine, double alpha) {
    // Margins are capped so the left and right columns fit the destination; for example, a
    // destination 10 wide with margins 8 and 8 gives 5 and 5, and the empty middle column is
    // skipped.
    const int left = std::min(nine.left, dest.width / 2);
    const int right = std::min(nine.right, dest.width - left);
    const int top = std::min(nine.top, dest.height / 2);
    const int bottom = std::min(nine.bottom, dest.height - top);
    // These are the four grid lines in source and destination. Corner pieces keep their size; the
    // other pieces are stretched between them.
    const int sx[4] = {source.x, source.x + left, source.Right() - right, source.Right()};
    const int sy[4] = {source.y, source.y + top, source.Bottom() - bottom, source.Bottom()};
    const int dx[4] = {dest.x, dest.x + left, dest.Right() - right, dest.Right()};
    const int dy[4] = {dest.y, dest.y + top, dest.Bottom() - bottom, dest.Bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int sw = sx[column + 1] - sx[column];
            const int sh = sy[row + 1] - sy[row];
            const int dw = dx[column + 1] - dx[column];
            const int dh = dy[row + 1] - dy[row];
            // Empty pieces are skipped, so the scale below never divides by zero.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
                continue;
            }
            cairo_save(cr);
            cairo_rectangle(cr, dx[column], dy[row], dw, dh);
            cairo_clip(cr);
            // Translating then scaling maps the piece's source pixels onto its destination. The
            // surface is offset by -sx, -sy so the piece's source corner lands at the piece's
            // origin.
            cairo_translate(cr, dx[column], dy[row]);
            cairo_scale(cr, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
            cairo_set_source_surface(cr, surface, -sx[column], -sy[row]);
            cairo_pattern_t* pattern = cairo_get_source(cr);
            // PAD repeats edge pixels, so filtering at a piece's border does not blend in
            // transparency from outside the surface.
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            if (dw == sw && dh == sh) {
                // Nearest-neighbour filtering for unscaled pieces keeps corners pixel-exact.
                cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            }
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        }
    }
}

}  // namespace

// The surface is destroyed only when the canvas made it; an Image's surface is left to the Image.
// The context is always destroyed.
struct Canvas::Context {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool ownsSurface = false;
    ~Context() {
        cairo_destroy(cr);
        if (ownsSurface) {
            cairo_surface_destroy(surface);
        }
    }
};

Canvas::Canvas(Size size) : m_context(std::make_unique<Context>()), m_size(size) {
    // The surface is at least 1x1, while m_size keeps the requested size, which may be 0.
    m_context->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, size.width),
                                                    std::max(1, size.height));
    m_context->ownsSurface = true;
    m_context->cr = cairo_create(m_context->surface);
}

Canvas::Canvas(Image& target) : m_context(std::make_unique<Context>()), m_size(target.GetSize()) {
    // The Image's surface is drawn into directly and is not owned by the canvas.
    m_context->surface = static_cast<cairo_surface_t*>(target.Surface());
    m_context->cr = cairo_create(m_context->surface);
}

Canvas::~Canvas() = default;

const uint32_t* Canvas::Pixels() {
    // Flushing puts pending drawing into memory before the bytes are read.
    cairo_surface_flush(m_context->surface);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_context->surface));
}

int Canvas::Stride() const {
    return cairo_image_surface_get_stride(m_context->surface);
}

void Canvas::Clear() {
    cairo_t* cr = m_context->cr;
    cairo_save(cr);
    // The CLEAR operator makes every pixel inside the clip transparent; save and restore keep the
    // operator from affecting later drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::Save() {
    cairo_save(m_context->cr);
}

void Canvas::Restore() {
    cairo_restore(m_context->cr);
}

void Canvas::ClipTo(const Rect& rect) {
    cairo_rectangle(m_context->cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(m_context->cr);
}

void Canvas::ClipToRoundRect(const Rect& rect, double radius) {
    RoundRectPath(m_context->cr, rect.x, rect.y, rect.width, rect.height, radius);
    cairo_clip(m_context->cr);
}

void Canvas::Translate(int dx, int dy) {
    cairo_translate(m_context->cr, dx, dy);
}

void Canvas::FillRect(const Rect& rect, uint32_t argb) {
    cairo_t* cr = m_context->cr;
    SetColor(cr, argb);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

void Canvas::FillRoundRect(const Rect& rect, double radius, uint32_t argb) {
    cairo_t* cr = m_context->cr;
    SetColor(cr, argb);
    RoundRectPath(cr, rect.x, rect.y, rect.width, rect.height, radius);
    cairo_fill(cr);
}

void Canvas::StrokeRoundRect(const Rect& rect, double radius, double lineWidth, uint32_t argb) {
    cairo_t* cr = m_context->cr;
    SetColor(cr, argb);
    // A stroke is centred on its path, so the path is inset by half the line width to keep the
    // frame inside the rectangle. The radius is reduced by the same amount so the curve stays
    // concentric. For example, a 20x20 rectangle with line width 2 gets a path at 1,1 of size
    // 18x18.
    const double half = lineWidth / 2;
    RoundRectPath(cr, rect.x + half, rect.y + half, rect.width - lineWidth, rect.height - lineWidth,
                  std::max(0.0, radius - half));
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

void Canvas::FillCircle(double cx, double cy, double radius, uint32_t argb) {
    cairo_t* cr = m_context->cr;
    SetColor(cr, argb);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
}

void Canvas::Line(double x1, double y1, double x2, double y2, double width, uint32_t argb) {
    cairo_t* cr = m_context->cr;
    SetColor(cr, argb);
    cairo_set_line_width(cr, width);
    // Round caps extend each end by half the line width.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

void Canvas::DrawImage(const Image& image, const Rect& dest, const Edges& nine, double alpha) {
    const Size size = image.GetSize();
    DrawImage(image, {0, 0, size.width, size.height}, dest, nine, alpha);
}

void Canvas::DrawImage(const Image& image, const Rect& source, const Rect& dest, const Edges& nine,
                       double alpha) {
    if (source.IsEmpty() || dest.IsEmpty()) {
        return;
    }
    cairo_t* cr = m_context->cr;
    // Drawing counts as stretched when any margin is set or the sizes differ.
    const bool stretched =
        nine != Edges{} || source.width != dest.width || source.height != dest.height;
    // Unstretched drawing, and pictures that keep no copies, are painted straight from the picture
    // every time.
    if (!stretched || !image.KeepsStretched()) {
        PaintNine(cr, static_cast<cairo_surface_t*>(image.Surface()), source, dest, nine, alpha);
        return;
    }
    // A decoded picture is stretched (in nine pieces for a frame) once per size and the copy kept
    // with it; a repaint puts the copy down in one piece.
    const Image::StretchKey key{source, {dest.width, dest.height}, nine};
    const Image* copy = image.FindStretched(key);
    if (copy == nullptr) {
        std::shared_ptr<Image> made = Image::Blank(key.size);
        {
            Canvas into(*made);
            PaintNine(into.m_context->cr, static_cast<cairo_surface_t*>(image.Surface()), source,
                      {0, 0, dest.width, dest.height}, nine, 1.0);
            // Pixels() flushes the copy's drawing before the copy is used as a source.
            into.Pixels();
        }
        copy = made.get();
        image.KeepStretched(key, std::move(made));
    }
    cairo_save(cr);
    cairo_rectangle(cr, dest.x, dest.y, dest.width, dest.height);
    cairo_clip(cr);
    // The copy is placed at dest without scaling, and the clip limits it to dest.
    cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(copy->Surface()), dest.x, dest.y);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void Canvas::DrawText(std::u16string_view text, const Font& font, uint32_t argb, const Rect& box,
                      TextAlign align) {
    cairo_t* cr = m_context->cr;
    LayoutPtr fresh;
    PangoLayout* layout = LayoutToShow(cr, text, font, Fit::Cut, box.width, align, fresh);
    const Size size = LayoutSize(layout);
    SetColor(cr, argb);
    // Vertical centring uses integer division; for example, a box 30 high and text 18 high give an
    // offset of 6.
    cairo_move_to(cr, box.x, box.y + (box.height - size.height) / 2);
    pango_cairo_show_layout(cr, layout);
}

void Canvas::DrawTextAt(std::u16string_view text, const Font& font, uint32_t argb, Point at) {
    cairo_t* cr = m_context->cr;
    LayoutPtr fresh;
    PangoLayout* layout = LayoutToShow(cr, text, font, Fit::None, 0, TextAlign::Left, fresh);
    SetColor(cr, argb);
    cairo_move_to(cr, at.x, at.y);
    pango_cairo_show_layout(cr, layout);
}

void Canvas::DrawWrapped(std::u16string_view text, const Font& font, uint32_t argb, const Rect& box,
                         TextAlign align) {
    cairo_t* cr = m_context->cr;
    LayoutPtr fresh;
    PangoLayout* layout = LayoutToShow(cr, text, font, Fit::Wrap, box.width, align, fresh);
    SetColor(cr, argb);
    cairo_move_to(cr, box.x, box.y);
    pango_cairo_show_layout(cr, layout);
}

Size Canvas::MeasureText(std::u16string_view text, const Font& font) {
    const std::string utf8 = nimbo::WideToUtf8(text);
    Measures& measures = MeasuredTexts();
    // This key matches the unfitted form used by KeptLayout: font, "u" if underlined, 0x1F, then
    // the text.
    const std::string key = FontKey(font) + (font.underline ? "u" : "") + '\x1f' + utf8;
    if (const auto found = measures.sizes.find(key); found != measures.sizes.end()) {
        return found->second;
    }
    LayoutPtr layout = MakeLayout(MeasuringContext(), utf8, font);
    const Size size = LayoutSize(layout.get());
    measures.Keep(key, size);
    return size;
}

// Wrapped sizes are not cached; each call lays the text out again.
Size Canvas::MeasureWrapped(std::u16string_view text, const Font& font, int width) {
    LayoutPtr layout = MakeLayout(MeasuringContext(), nimbo::WideToUtf8(text), font);
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    return LayoutSize(layout.get());
}

int Canvas::CaretX(std::u16string_view text, const Font& font, size_t index) {
    LayoutPtr layout = MakeLayout(MeasuringContext(), nimbo::WideToUtf8(text), font);
    PangoRectangle strong{};
    // Pango cursor positions are byte indices, so the UTF-16 index is converted first.
    pango_layout_get_cursor_pos(layout.get(), static_cast<int>(Utf8Offset(text, index)), &strong,
                                nullptr);
    return PANGO_PIXELS(strong.x);
}

std::vector<int> Canvas::CaretStops(std::u16string_view text, const Font& font) {
    LayoutPtr layout = MakeLayout(MeasuringContext(), nimbo::WideToUtf8(text), font);
    std::vector<int> stops;
    stops.reserve(text.size() + 1);
    // offset walks the UTF-8 bytes alongside the UTF-16 index. For "a" followed by an emoji pair,
    // indices 0 to 3 give offsets 0, 1, 5 and 5, so the low surrogate gets the pair's end.
    int offset = 0;
    for (size_t index = 0; index <= text.size(); ++index) {
        PangoRectangle strong{};
        pango_layout_get_cursor_pos(layout.get(), offset, &strong, nullptr);
        stops.push_back(PANGO_PIXELS(strong.x));
        if (index < text.size()) {
            offset += Utf8Length(text[index]);
        }
    }
    return stops;
}

size_t Canvas::IndexAtX(std::u16string_view text, const Font& font, int x) {
    const std::vector<int> stops = CaretStops(text, font);
    size_t best = 0;
    // The search starts at index 0, taking its caret as x 0.
    int bestDistance = std::abs(x);
    for (size_t index = 1; index <= text.size(); ++index) {
        // A surrogate pair is one caret stop.
        if (index < text.size() && text[index] >= 0xDC00 && text[index] <= 0xDFFF) {
            continue;
        }
        const int distance = std::abs(stops[index] - x);
        // The comparison is strict, so the earlier index wins a tie; for example, stops 0 and 10
        // with x 5 give 0.
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace X
