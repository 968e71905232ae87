/*
 * Tests the richtext markup. Parse turns it into named styles and lines of runs, each run with a
 * style name, text and margin, and refuses malformed input with a reason in the error string.
 * ParseMargin reads a margin on its own, and the RichText control sizes itself from a parsed
 * document.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/RichText.h"
#include "ui/toolkit/RichTextDocument.h"

namespace {

using X::Edges;
using X::RichTextDocument;

// A failed parse counts as a test failure that carries the parser's reason. It returns an empty
// document so the caller can go on.
RichTextDocument MustParse(std::u16string_view xml) {
    std::string error;
    auto document = RichTextDocument::Parse(xml, &error);
    EXPECT_TRUE(document) << error;
    return document.value_or(RichTextDocument{});
}

TEST(RichTextDocumentTest, StyleAttributesTakeTheSecondOfTwoValuesAndIgnoreOne) {
    const RichTextDocument document = MustParse(
        u"<richtext><style>"
        u"<a font=\"SimSun,WenQuanYi Micro Hei\" fontsize=\"9,14\" bold=\"1\" underline=\"0\" "
        u"color=\"4281545523\"/>"
        u"<b font=\"SimSun\" fontsize=\"9\" underline=\"2\"/>"
        u"</style><text/></richtext>");
    const X::RichTextStyle& a = document.Style("a");
    // When an attribute has two comma-separated values, the second is taken: 14 for the size and
    // the second family. Bold 1 and underline 2 read as true and underline 0 as false. Color is a
    // decimal unsigned number.
    EXPECT_EQ(a.font.family, "WenQuanYi Micro Hei");
    EXPECT_EQ(a.font.size, 14);
    EXPECT_TRUE(a.font.bold);
    EXPECT_FALSE(a.font.underline);
    EXPECT_EQ(a.color, 4281545523u);
    // One name and one size are ignored: the defaults stay.
    const X::RichTextStyle& b = document.Style("b");
    EXPECT_EQ(b.font.family, X::Font::kDefaultFamily);
    EXPECT_EQ(b.font.size, 12);
    EXPECT_TRUE(b.font.underline);
    // A run naming no defined style draws in the default style.
    EXPECT_EQ(document.Style("zz"), X::RichTextStyle{});
}

TEST(RichTextDocumentTest, MarginNeedsExactlyFourNumbers) {
    const struct {
        const char* text;
        std::optional<Edges> margin;
    } cases[] = {
        {"1,2,3,4", Edges{1, 2, 3, 4}}, {" 0, 6 ,0,0", Edges{0, 6, 0, 0}}, {"1,2,3", std::nullopt},
        {"1,2,3,4,5", std::nullopt},    {"1,2,x,4", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RichTextDocument::ParseMargin(c.text), c.margin) << c.text;
    }
    const RichTextDocument document = MustParse(
        u"<richtext><style><a/></style><text><line>"
        u"<a margin=\"1,2,3\">three</a><a margin=\"4,5,6,7\">four</a></line></text></richtext>");
    // A run whose margin fails to parse keeps zero edges; the document as a whole still parses.
    ASSERT_EQ(document.Lines().size(), 1u);
    EXPECT_EQ(document.Lines()[0].runs[0].margin, Edges{});
    EXPECT_EQ(document.Lines()[0].runs[1].margin, (Edges{4, 5, 6, 7}));
}

TEST(RichTextDocumentTest, WhitespaceBetweenTagsIsNotText) {
    const RichTextDocument document = MustParse(
        u"<richtext>\n\t<style>\n\t\t<a color=\"1\"/>\n\t</style>\n\t<text>\n"
        u"\t\t<line>\n\t\t\t<a>第一</a>\n\t\t\t<b> two words </b>\n\t\t</line>\n"
        u"\t\t<line>\n\t\t</line>\n\t</text>\n</richtext>");
    // The empty second line stays as a line with no runs. The style b, though not defined, still
    // yields a run.
    ASSERT_EQ(document.Lines().size(), 2u);
    const auto& runs = document.Lines()[0].runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].style, "a");
    EXPECT_EQ(runs[0].text, u"第一");
    // Spaces inside a run are its own.
    EXPECT_EQ(runs[1].text, u" two words ");
    EXPECT_TRUE(document.Lines()[1].runs.empty());
}

TEST(RichTextDocumentTest, NotADocumentIsRefusedWithAReason) {
    // Empty input, unclosed tags, another root and plain text are each refused with a reason.
    for (const char16_t* xml : {u"", u"<richtext><text>", u"<other/>", u"plain text"}) {
        std::string error;
        EXPECT_FALSE(RichTextDocument::Parse(xml, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(RichTextControlTest, MalformedTextShowsNothingAndAGoodOneTakesRoom) {
    X::RichText control("welcome");
    // A run left open makes SetText fail, and the control then measures zero.
    EXPECT_FALSE(control.SetText(u"<richtext><text><line><a>x</line></text>"));
    EXPECT_EQ(control.Measure(), X::Size{});
    ASSERT_TRUE(control.SetText(
        u"<richtext><style><a fontsize=\"1,20\"/></style><text>"
        u"<line><a margin=\"10,0,5,0\">云</a><b>朵</b></line><line><b>x</b></line></text>"
        u"</richtext>"));
    const X::Size measured = control.Measure();
    const X::Size big = X::Canvas::MeasureText(u"云", {X::Font::kDefaultFamily, 20});
    const X::Size small = X::Canvas::MeasureText(u"朵", {});
    const X::Size x = X::Canvas::MeasureText(u"x", {});
    // The first line's width is margin 10, plus the glyph at size 20 (the second fontsize value),
    // plus margin 5, plus the default-size glyph, so the first and third margin values are
    // horizontal. The height adds the two lines, with each line's height taken from its tallest
    // glyph.
    EXPECT_EQ(measured.width, 10 + big.width + 5 + small.width);
    EXPECT_EQ(measured.height, big.height + x.height);
}

}  // namespace
