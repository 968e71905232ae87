// A rich-text control: shows a rich-text document, lines one under another, runs of a line left
// to right in their styles and margins, runs of one line sharing a bottom edge. A malformed
// document is logged and shows nothing. UI thread.
#pragma once

#include <optional>

#include "ui/toolkit/Control.h"
#include "ui/toolkit/RichTextDocument.h"

namespace X {

class RichText : public Control {
public:
    explicit RichText(std::string name);

    // false (logged, nothing shown) when the text is not a rich-text document.
    bool SetText(std::u16string_view xml);
    const std::optional<RichTextDocument>& Document() const { return m_document; }
    // The size the document takes.
    Size Measure() const;
    // The document's font sizes are multiplied by scale (1 unless set): documents that give
    // their sizes as font cell heights rather than pixel sizes.
    void SetFontScale(double scale);

    void Paint(Canvas& canvas) override;

private:
    std::optional<RichTextDocument> m_document;
    double m_fontScale = 1.0;
};

}  // namespace X
