/*
 * Shows a parsed rich-text document, scaled by a font factor. Measure and Paint both go through
 * WalkLines, which scales each run's font, measures it and hands each line's runs to a visitor
 * with the line's top and height. The measured size and the painted layout therefore come from the
 * same computation.
 */
#include "ui/toolkit/RichText.h"

#include <cmath>

#include "nimbo/Strings.h"
#include "support/DiagLog.h"
#include "ui/toolkit/Canvas.h"

namespace X {

namespace {

// Holds pointers into the document, valid only while the walk runs.
struct PlacedRun {
    const RichTextRun* run;
    const RichTextStyle* style;
    Font font;
    Size text;
};

// Every line's runs with their text sizes and the line's height.
template <typename Visit>
Size WalkLines(const RichTextDocument& document, double fontScale, Visit visit) {
    Size total;
    for (const RichTextLine& line : document.Lines()) {
        std::vector<PlacedRun> runs;
        int width = 0;
        int height = 0;
        for (const RichTextRun& run : line.runs) {
            const RichTextStyle& style = document.Style(run.style);
            Font font = style.font;
            // For example, size 12 at scale 1.5 becomes 18. The result is at least 1, so a zero or
            // tiny scale still gives a usable font.
            font.size = std::max(1, static_cast<int>(std::lround(font.size * fontScale)));
            const Size text = Canvas::MeasureText(run.text, font);
            runs.push_back({&run, &style, font, text});
            width += run.margin.left + text.width + run.margin.right;
            // A line is as wide as its runs and margins added together, and as high as its tallest
            // run including that run's top and bottom margins.
            height = std::max(height, run.margin.top + text.height + run.margin.bottom);
        }
        // A line without runs takes the height of a space in the default font, so blank lines
        // still take room.
        if (runs.empty()) {
            height = Canvas::MeasureText(u" ", Font()).height;
        }
        // The visitor is called before the total grows, so top is this line's offset from the
        // document's top.
        visit(runs, total.height, height);
        total.width = std::max(total.width, width);
        total.height += height;
    }
    return total;
}

}  // namespace

RichText::RichText(std::string name) : Control(std::move(name)) {}

void RichText::SetFontScale(double scale) {
    m_fontScale = scale;
    Invalidate();
}

bool RichText::SetText(std::u16string_view xml) {
    std::string error;
    m_document = RichTextDocument::Parse(xml, &error);
    // A failed parse leaves m_document empty, so the previous document is dropped and nothing is
    // shown.
    if (!m_document) {
        DIAG_LOG(2, u"X::RichText::SetText失败，%s的富文本无法解析：%s！",
                 nimbo::Utf8ToWide(Name()).c_str(), nimbo::Utf8ToWide(error).c_str());
    }
    Invalidate();
    return m_document.has_value();
}

Size RichText::Measure() const {
    if (!m_document) {
        return {};
    }
    return WalkLines(*m_document, m_fontScale, [](const std::vector<PlacedRun>&, int, int) {});
}

void RichText::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    if (!m_document) {
        return;
    }
    const Rect box = ContentBounds();
    // Runs that overflow are clipped to the content box; Save and Restore keep the clip from
    // leaking to later painting.
    canvas.Save();
    canvas.ClipTo(box);
    WalkLines(
        *m_document, m_fontScale, [&](const std::vector<PlacedRun>& runs, int top, int height) {
            int x = box.x;
            for (const PlacedRun& placed : runs) {
                x += placed.run->margin.left;
                // Runs share a bottom edge. For example, with a line height of 30, a run 20 high
                // with a bottom margin of 2 is drawn 8 pixels below the line's top.
                const int y = box.y + top + height - placed.run->margin.bottom - placed.text.height;
                canvas.DrawTextAt(placed.run->text, placed.font, placed.style->color, {x, y});
                x += placed.text.width + placed.run->margin.right;
            }
        });
    canvas.Restore();
}

}  // namespace X
