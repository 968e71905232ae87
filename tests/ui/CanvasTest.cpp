#include <gtest/gtest.h>

#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/toolkit/StripPicture.h"

namespace {

using X::Canvas;
using X::Rect;

uint32_t PixelOf(Canvas& canvas, int x, int y) {
    const uint32_t* pixels = canvas.Pixels();
    return pixels[static_cast<size_t>(y) * (canvas.Stride() / 4) + x];
}

// A frame is stretched once per part, size and margins and then reused: each state and each size
// must still come out as its own picture.
TEST(CanvasTest, StretchedFramesAreKeptPerStateAndSize) {
    const uint32_t states[] = {X::Colors::kAccent, X::Colors::kAccentHover,
                               X::Colors::kAccentPressed, X::Colors::kAccentDisabled};
    const Rect sizes[] = {{10, 10, 120, 36}, {10, 10, 60, 32}, {10, 10, 120, 36}};
    for (const Rect& dest : sizes) {
        for (int state = 0; state < 4; ++state) {
            Canvas canvas({200, 100});
            X::DrawStripFrame(canvas, X::Pictures::kButtonPrimary, 4, state, dest,
                              X::Pictures::kButtonGrid);
            EXPECT_EQ(PixelOf(canvas, dest.x + dest.width / 2, dest.y + dest.height / 2),
                      states[state])
                << "state " << state << ", width " << dest.width;
            // Inside the right edge, and nothing past it or below it.
            EXPECT_EQ(PixelOf(canvas, dest.Right() - 1, dest.y + dest.height / 2), states[state]);
            EXPECT_EQ(PixelOf(canvas, dest.Right(), dest.y + dest.height / 2), 0u);
            EXPECT_EQ(PixelOf(canvas, dest.x + dest.width / 2, dest.Bottom()), 0u);
        }
    }
    // A kept copy is put down with the alpha asked for.
    Canvas faded({200, 100});
    X::DrawStripFrame(faded, X::Pictures::kButtonPrimary, 4, 0, sizes[0], X::Pictures::kButtonGrid,
                      0.5);
    EXPECT_NEAR(static_cast<int>(PixelOf(faded, 70, 28) >> 24), 128, 1);
}

// Inked pixels of the canvas in the columns from x on.
int InkFrom(Canvas& canvas, int x) {
    int ink = 0;
    for (int y = 0; y < canvas.GetSize().height; ++y) {
        for (int column = x; column < canvas.GetSize().width; ++column) {
            ink += (PixelOf(canvas, column, y) >> 24) != 0 ? 1 : 0;
        }
    }
    return ink;
}

// Laid-out texts are kept between repaints: a kept layout must still follow the box's width and
// the font's underline.
TEST(CanvasTest, KeptTextLayoutsFollowTheWidthAndTheUnderline) {
    const std::u16string text = u"收藏夹、浏览器设置和保存的密码";
    X::Font font;
    for (int round = 0; round < 2; ++round) {
        Canvas wide({400, 40});
        wide.DrawText(text, font, X::Colors::kText, {0, 0, 400, 40});
        EXPECT_GT(InkFrom(wide, 100), 0);
        Canvas cut({400, 40});
        cut.DrawText(text, font, X::Colors::kText, {0, 0, 80, 40});
        EXPECT_EQ(InkFrom(cut, 81), 0);
        Canvas wrapped({400, 80});
        wrapped.DrawWrapped(text, font, X::Colors::kText, {0, 0, 80, 80});
        EXPECT_EQ(InkFrom(wrapped, 81), 0);
    }
    Canvas plain({200, 40});
    plain.DrawTextAt(u"Orb", font, X::Colors::kText, {0, 0});
    font.underline = true;
    Canvas underlined({200, 40});
    underlined.DrawTextAt(u"Orb", font, X::Colors::kText, {0, 0});
    EXPECT_GT(InkFrom(underlined, 0), InkFrom(plain, 0));
}

TEST(CanvasTest, CaretStopsMatchTheCaretOfEachIndex) {
    const X::Font font;
    for (const std::u16string text : {u"", u"abc", u"云朵 Orb", u"pa😀s"}) {
        const std::vector<int> stops = Canvas::CaretStops(text, font);
        ASSERT_EQ(stops.size(), text.size() + 1);
        for (size_t index = 0; index <= text.size(); ++index) {
            const bool secondOfPair =
                index < text.size() && text[index] >= 0xDC00 && text[index] <= 0xDFFF;
            if (!secondOfPair) {
                EXPECT_EQ(stops[index], Canvas::CaretX(text, font, index));
            }
            if (index > 0) {
                EXPECT_GE(stops[index], stops[index - 1]);
            }
        }
        EXPECT_EQ(stops.back(), Canvas::MeasureText(text, font).width);
        EXPECT_EQ(Canvas::IndexAtX(text, font, stops.back() + 50), text.size());
    }
}

}  // namespace
