// The rich-text format: an XML document with the root "richtext", a "style" element whose
// children define named styles (font, fontsize, underline, bold, color) and a "text" element of
// "line" elements whose children are runs (the element name picks the style; an optional margin
// of four numbers). Whitespace between elements means nothing. Parsing is pure; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/Colors.h"
#include "ui/toolkit/Font.h"
#include "ui/toolkit/Geometry.h"

namespace X {

struct RichTextStyle {
    Font font;
    uint32_t color = Colors::kText;
    bool operator==(const RichTextStyle&) const = default;
};

struct RichTextRun {
    std::string style;
    std::u16string text;
    Edges margin;
};

struct RichTextLine {
    std::vector<RichTextRun> runs;
};

class RichTextDocument {
public:
    // nullopt with a reason when the text is not a rich-text document.
    static std::optional<RichTextDocument> Parse(std::u16string_view xml, std::string* error);

    // The style of that name; the default style for a name without a definition.
    const RichTextStyle& Style(const std::string& name) const;
    const std::map<std::string, RichTextStyle>& Styles() const { return m_styles; }
    const std::vector<RichTextLine>& Lines() const { return m_lines; }

    // The second of two comma-separated values (this system's choice for current systems);
    // nullopt for any other count.
    static std::optional<std::string> SecondOfTwo(const std::string& value);
    // Four comma-separated decimal numbers; nullopt for any other form.
    static std::optional<Edges> ParseMargin(const std::string& value);

private:
    std::map<std::string, RichTextStyle> m_styles;
    std::vector<RichTextLine> m_lines;
};

}  // namespace X
