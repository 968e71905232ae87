// Drawing for the toolkit's windows: shapes, pictures (with nine-grid stretching) and single- or
// multi-line text through the system's text layout, on a whole ARGB surface (premultiplied,
// native byte order) that a window hands to the display. Used on one thread at a time; the
// measuring functions may be called on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/toolkit/Font.h"
#include "ui/toolkit/Geometry.h"
#include "ui/toolkit/Image.h"

namespace X {

enum class TextAlign { Left, Center, Right };

class Canvas {
public:
    // A new transparent surface.
    explicit Canvas(Size size);
    // Draws into a blank picture made with Image::Blank.
    explicit Canvas(Image& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Size GetSize() const { return m_size; }
    // The surface's pixels after Flush().
    const uint32_t* Pixels();
    int Stride() const;

    void Clear();
    void Save();
    void Restore();
    void ClipTo(const Rect& rect);
    void ClipToRoundRect(const Rect& rect, double radius);
    void Translate(int dx, int dy);

    void FillRect(const Rect& rect, uint32_t argb);
    void FillRoundRect(const Rect& rect, double radius, uint32_t argb);
    // A frame of lineWidth pixels drawn inside the rectangle.
    void StrokeRoundRect(const Rect& rect, double radius, double lineWidth, uint32_t argb);
    void FillCircle(double cx, double cy, double radius, uint32_t argb);
    void Line(double x1, double y1, double x2, double y2, double width, uint32_t argb);

    // The part source of the picture stretched to dest; the margins of nine keep their size.
    void DrawImage(const Image& image, const Rect& source, const Rect& dest, const Edges& nine = {},
                   double alpha = 1.0);
    void DrawImage(const Image& image, const Rect& dest, const Edges& nine = {},
                   double alpha = 1.0);

    // One line in the box, centred vertically, cut with "…" when it does not fit.
    void DrawText(std::u16string_view text, const Font& font, uint32_t argb, const Rect& box,
                  TextAlign align = TextAlign::Left);
    // One line with its top left corner at the point, uncut.
    void DrawTextAt(std::u16string_view text, const Font& font, uint32_t argb, Point at);
    // Lines broken at words (any character for Chinese) to the box's width, from its top.
    void DrawWrapped(std::u16string_view text, const Font& font, uint32_t argb, const Rect& box,
                     TextAlign align = TextAlign::Left);

    static Size MeasureText(std::u16string_view text, const Font& font);
    static Size MeasureWrapped(std::u16string_view text, const Font& font, int width);
    // The x offset of the caret before the index-th UTF-16 unit.
    static int CaretX(std::u16string_view text, const Font& font, size_t index);
    // The caret's x offset before every UTF-16 unit and after the last (text.size() + 1 values),
    // from one layout; the second unit of a surrogate pair has the pair's end.
    static std::vector<int> CaretStops(std::u16string_view text, const Font& font);
    // The UTF-16 index whose caret position is nearest to x.
    static size_t IndexAtX(std::u16string_view text, const Font& font, int x);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    Size m_size;
};

}  // namespace X
