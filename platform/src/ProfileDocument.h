// The text of one INI file as lines: section headers, "key=value" entries, and everything else
// (comments, blank and unknown lines), which is kept byte for byte. Queries and changes follow the
// private-profile rules: names trimmed and compared without case, the first section or key of a
// name is the one that counts. A plain value owned by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {

class ProfileDocument {
public:
    ProfileDocument() = default;
    ProfileDocument(ProfileDocument&&) = default;
    ProfileDocument& operator=(ProfileDocument&&) = default;

    // UTF-8 text; a byte-order mark and CR LF line ends are accepted.
    static ProfileDocument Parse(std::string text);
    // UTF-8 text with LF line ends (and the byte-order mark the file had).
    std::string Serialize() const;

    // Names without repeats, first spelling, in file order.
    std::vector<std::u16string> SectionNames() const;
    std::vector<std::u16string> KeyNames(std::u16string_view section) const;
    // "key=value" for each key of the section, value trimmed with its quotes kept.
    std::vector<std::u16string> Entries(std::u16string_view section) const;
    // The trimmed value without one pair of surrounding quotes.
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

    // False, with nothing changed, when the names or the value cannot be written so that they
    // read back as themselves (a line break, a key such as "a=b" or ";a").
    bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // Each returns whether anything was removed.
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    bool DeleteSection(std::u16string_view section);

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        std::string_view text;  // in m_text or m_written
        Kind kind = Kind::Other;
        std::u16string name;   // section or key name, trimmed
        size_t separator = 0;  // offset of '=' in an entry
    };
    // Lines [header, end) of a section: its header and the lines up to the next header.
    struct Range {
        size_t header;
        size_t end;
    };

    static Line ParseLine(std::string_view text);
    static std::string EntryText(std::string_view key, std::u16string_view value);
    Line Keep(std::string text);
    std::optional<Range> FindSection(std::u16string_view name) const;
    size_t SectionEnd(size_t header) const;
    std::optional<size_t> FindKey(const Range& range, std::u16string_view key) const;
    std::vector<const Line*> UniqueEntries(std::u16string_view section) const;

    // Lines are views, so a read makes no copy of the text; the buffers never move.
    std::unique_ptr<const std::string> m_text;
    std::vector<std::unique_ptr<const std::string>> m_written;
    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
};

}  // namespace nimbo
