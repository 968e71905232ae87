/*
 * Parses rich text with tinyxml2 after converting it from UTF-16 to UTF-8. Only malformed XML or a
 * root other than "richtext" fails the parse. Styles come from the children of the first "style"
 * element, keyed by element name, and lines from the "line" children of the first "text" element.
 * The attribute helpers are strict, but a bad attribute value only leaves its default in place; it
 * never rejects the document.
 */
#include "ui/toolkit/RichTextDocument.h"

#include <tinyxml2.h>

#include <charconv>

#include "nimbo/Strings.h"

namespace X {

namespace {

// Empty parts are kept: "a,,b" gives three parts, and an empty string gives one empty part. substr
// clamps the npos count, so the last part runs to the end.
std::vector<std::string> Split(const std::string& value, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = value.find(separator, start);
        parts.push_back(value.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    // For example, "  12 " has first 2 and last 3, giving substr(2, 2) = "12"; text that is all
    // whitespace gives an empty string.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

template <typename Number>
std::optional<Number> ParseDecimal(const std::string& text) {
    const std::string trimmed = Trim(text);
    Number value{};
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) {
        return std::nullopt;
    }
    return value;
}

// Starts from the default style and overrides only the attributes that parse.
RichTextStyle ReadStyle(const tinyxml2::XMLElement& element) {
    RichTextStyle style;
    if (const char* font = element.Attribute("font")) {
        if (auto family = RichTextDocument::SecondOfTwo(font)) {
            style.font.family = *family;
        }
    }
    if (const char* size = element.Attribute("fontsize")) {
        if (auto second = RichTextDocument::SecondOfTwo(size)) {
            // The font size must be a positive whole number after the comma.
            if (auto pixels = ParseDecimal<int>(*second); pixels && *pixels > 0) {
                style.font.size = *pixels;
            }
        }
    }
    if (const char* underline = element.Attribute("underline")) {
        // An underline or bold value that is present but not a number counts as 0, which turns the
        // flag off rather than keeping the default.
        style.font.underline = ParseDecimal<long>(underline).value_or(0) != 0;
    }
    if (const char* bold = element.Attribute("bold")) {
        style.font.bold = ParseDecimal<long>(bold).value_or(0) != 0;
    }
    if (const char* color = element.Attribute("color")) {
        // The colour is decimal only, so a hexadecimal form keeps the default colour.
        if (auto argb = ParseDecimal<uint32_t>(color)) {
            style.color = *argb;
        }
    }
    return style;
}

}  // namespace

// For example, "a, b" gives "b", while "a,b,c" and "a" give nullopt.
std::optional<std::string> RichTextDocument::SecondOfTwo(const std::string& value) {
    const std::vector<std::string> parts = Split(value, ',');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    return Trim(parts[1]);
}

// Any part that is not a whole number gives nullopt for the whole margin. The four numbers go into
// Edges in the order written.
std::optional<Edges> RichTextDocument::ParseMargin(const std::string& value) {
    const std::vector<std::string> parts = Split(value, ',');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int numbers[4];
    for (size_t i = 0; i < 4; ++i) {
        const auto number = ParseDecimal<int>(parts[i]);
        if (!number) {
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    return Edges{numbers[0], numbers[1], numbers[2], numbers[3]};
}

const RichTextStyle& RichTextDocument::Style(const std::string& name) const {
    // A static default, so the returned reference stays valid for undefined style names.
    static const RichTextStyle kDefault;
    const auto found = m_styles.find(name);
    return found != m_styles.end() ? found->second : kDefault;
}

std::optional<RichTextDocument> RichTextDocument::Parse(std::u16string_view xml,
                                                        std::string* error) {
    const std::string utf8 = nimbo::WideToUtf8(xml);
    tinyxml2::XMLDocument document;
    if (document.Parse(utf8.data(), utf8.size()) != tinyxml2::XML_SUCCESS) {
        if (error != nullptr) {
            *error = document.ErrorStr() != nullptr ? document.ErrorStr() : "not XML";
        }
        return std::nullopt;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr || std::string(root->Name()) != "richtext") {
        if (error != nullptr) {
            *error = "the root element is not richtext";
        }
        return std::nullopt;
    }
    RichTextDocument result;
    // Only the first "style" element is read. A style name that appears twice keeps its last
    // definition.
    if (const tinyxml2::XMLElement* styles = root->FirstChildElement("style")) {
        for (auto* style = styles->FirstChildElement(); style != nullptr;
             style = style->NextSiblingElement()) {
            result.m_styles[style->Name()] = ReadStyle(*style);
        }
    }
    if (const tinyxml2::XMLElement* text = root->FirstChildElement("text")) {
        // Children of "text" that are not "line" are skipped. A run element with no text gets an
        // empty string.
        for (auto* line = text->FirstChildElement("line"); line != nullptr;
             line = line->NextSiblingElement("line")) {
            RichTextLine parsed;
            for (auto* run = line->FirstChildElement(); run != nullptr;
                 run = run->NextSiblingElement()) {
                RichTextRun item;
                item.style = run->Name();
                item.text = nimbo::Utf8ToWide(run->GetText() != nullptr ? run->GetText() : "");
                if (const char* margin = run->Attribute("margin")) {
                    // A malformed margin becomes zero margins rather than a parse failure.
                    item.margin = ParseMargin(margin).value_or(Edges{});
                }
                parsed.runs.push_back(std::move(item));
            }
            result.m_lines.push_back(std::move(parsed));
        }
    }
    return result;
}

}  // namespace X
