/*
 * Parses INI text into one Line record per line, each classed as a section header, a key entry or
 * other text, and edits that list. Serialize writes it back, and lines left unedited keep their
 * text apart from line ends. Parse holds the file text, and Keep holds each newly written line,
 * behind unique_ptr, so their characters keep their addresses while the document and its vectors
 * move or grow. Lookups take the first section with a name and the first entry with a key inside
 * it, trimming blanks and comparing without case; later duplicates stay in the text but are
 * skipped. Edits re-parse the text they would write and refuse any that would not read back the
 * same.
 */
#include "ProfileDocument.h"

#include <algorithm>
#include <set>

#include "nimbo/Strings.h"

namespace nimbo {

namespace {

// Parse strips this from the front of the text, and Serialize puts it back.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Works on both UTF-8 and UTF-16 views; only spaces and tabs count as blanks.
template <typename Char>
std::basic_string_view<Char> Trim(std::basic_string_view<Char> text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Strips one pair of matching quotes: 'a b' gives a b, while a text opening with one kind of quote
// and closing with the other, or a lone quote, stays as it is.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A CR or LF in a name or value would split the written entry across lines.
bool HasLineBreak(std::u16string_view text) {
    return text.find_first_of(u"\r\n") != text.npos;
}

bool SameName(std::u16string_view left, std::u16string_view right) {
    return CompareNoCase(left, right) == 0;
}

// Orders with CompareNoCase, so a set treats names differing only in case as one and keeps the
// spelling inserted first.
struct NoCaseLess {
    bool operator()(const std::u16string& left, const std::u16string& right) const {
        return CompareNoCase(left, right) < 0;
    }
};

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string file) {
    ProfileDocument document;
    document.m_text = std::make_unique<const std::string>(std::move(file));
    std::string_view text = *document.m_text;
    // One more than the LF count bounds the number of lines.
    document.m_lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    if (text.starts_with(kByteOrderMark)) {
        document.m_byteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    // Splits at LF only: "a\r\n\nb" gives "a", "" and "b". A final LF adds no empty line, since
    // the loop ends once nothing is left.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        // Every CR before the LF belongs to the line end: a CR kept in the line would be read
        // as part of its value now, yet lost once the file is written back with LF ends.
        while (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        document.m_lines.push_back(ParseLine(line));
    }
    return document;
}

std::string ProfileDocument::Serialize() const {
    // Every line, the last included, ends with one LF, so CRLF files and files without a final
    // newline come back changed.
    std::string text(m_byteOrderMark ? kByteOrderMark : std::string_view());
    for (const Line& line : m_lines) {
        text += line.text;
        text += '\n';
    }
    return text;
}

std::vector<std::u16string> ProfileDocument::SectionNames() const {
    std::vector<std::u16string> names;
    std::set<std::u16string, NoCaseLess> seen;
    for (const Line& line : m_lines) {
        // An empty name cannot be listed: it would end the list.
        if (line.kind == Kind::Section && !line.name.empty() && seen.insert(line.name).second) {
            names.push_back(line.name);
        }
    }
    return names;
}

std::vector<std::u16string> ProfileDocument::KeyNames(std::u16string_view section) const {
    std::vector<std::u16string> names;
    for (const Line* line : UniqueEntries(section)) {
        names.push_back(line->name);
    }
    return names;
}

std::vector<std::u16string> ProfileDocument::Entries(std::u16string_view section) const {
    std::vector<std::u16string> entries;
    for (const Line* line : UniqueEntries(section)) {
        // separator is an offset into the untrimmed line text, so this is everything after the
        // first '='. Example: ` Name = "x" ` lists as Name="x", trimmed but with its quotes kept.
        const std::string_view value = line->text.substr(line->separator + 1);
        entries.push_back(line->name + u"=" + Utf8ToWide(Trim(value)));
    }
    return entries;
}

std::optional<std::u16string> ProfileDocument::Value(std::u16string_view section,
                                                     std::u16string_view key) const {
    // Only the first section of the name, and the first matching key in it, are consulted.
    const std::optional<Range> range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const std::optional<size_t> index = FindKey(*range, key);
    if (!index) {
        return std::nullopt;
    }
    const Line& line = m_lines[*index];
    const std::string_view value = line.text.substr(line.separator + 1);
    return Utf8ToWide(Unquote(Trim(value)));
}

bool ProfileDocument::SetValue(std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        return false;
    }
    std::string entry = EntryText(WideToUtf8(key), value);
    // parsed.name is compared exactly; since key is already trimmed, this fails only when the
    // written line would parse another way.
    if (const Line parsed = ParseLine(entry); parsed.kind != Kind::Entry || parsed.name != key) {
        return false;  // a key such as "a=b" or ";a" would not read back as itself
    }
    const std::optional<Range> range = FindSection(section);
    // A new section goes at the end of the file as a header followed by the entry, after its own
    // round-trip check.
    if (!range) {
        std::string header = "[" + WideToUtf8(section) + "]";
        if (const Line parsed = ParseLine(header);
            parsed.kind != Kind::Section || parsed.name != section) {
            return false;
        }
        m_lines.push_back(Keep(std::move(header)));
        m_lines.push_back(Keep(std::move(entry)));
        return true;
    }
    if (const std::optional<size_t> index = FindKey(*range, key)) {
        // The key keeps the spelling it has in the file.
        Line& line = m_lines[*index];
        // Indentation and the blanks around the old key and '=' are dropped: "  Key = old" becomes
        // "Key=new".
        std::string replaced = EntryText(Trim(line.text.substr(0, line.separator)), value);
        if (ParseLine(replaced).kind != Kind::Entry) {
            return false;
        }
        line = Keep(std::move(replaced));
        return true;
    }
    // After the section's last non-blank line, so a blank line before the next section stays.
    size_t at = range->end;
    // Example: "[a]", "x=1", "", "[b]" gives end 3, and the blank line is stepped over, so y=2
    // goes in at index 2, before it. A section holding only blank lines gets the entry right after
    // its header.
    while (at > range->header + 1 && Trim(m_lines[at - 1].text).empty()) {
        --at;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Keep(std::move(entry)));
    return true;
}

bool ProfileDocument::DeleteKey(std::u16string_view section, std::u16string_view key) {
    const std::optional<Range> range = FindSection(section);
    if (!range) {
        return false;
    }
    key = Trim(key);
    bool removed = false;
    // Walks backward from the end found before any erasing, so each erase only shifts lines
    // already visited. Every duplicate of the key in the first section of the name goes, but
    // entries in later sections of that name stay.
    for (size_t i = range->end; i > range->header + 1; --i) {
        const Line& line = m_lines[i - 1];
        if (line.kind == Kind::Entry && SameName(line.name, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i - 1));
            removed = true;
        }
    }
    return removed;
}

bool ProfileDocument::DeleteSection(std::u16string_view section) {
    section = Trim(section);
    // Every section of the name goes, so that a later one cannot take the deleted one's place.
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    bool inDeleted = false;
    // Lines before the first header are never deleted, since inDeleted starts false; each header
    // sets the state for the lines up to the next header.
    for (Line& line : m_lines) {
        if (line.kind == Kind::Section) {
            inDeleted = SameName(line.name, section);
        }
        if (!inDeleted) {
            kept.push_back(std::move(line));
        }
    }
    // Only lines outside deleted sections move into kept, so any difference in size means
    // something was removed.
    const bool removed = kept.size() != m_lines.size();
    m_lines = std::move(kept);
    return removed;
}

ProfileDocument::Line ProfileDocument::ParseLine(std::string_view text) {
    Line line;
    // Every line keeps its full text; lines that are neither header nor entry keep the default
    // kind and are written back unchanged.
    line.text = text;
    const std::string_view content = Trim(text);
    if (content.empty() || content.front() == ';') {
        return line;
    }
    if (content.front() == '[') {
        // The last ']' closes the name, so "[a]b]" names "a]b", and text after it is ignored. A
        // '[' line without any ']' is plain text even when it contains '='.
        const size_t close = content.rfind(']');
        if (close != content.npos) {
            line.kind = Kind::Section;
            line.name = Utf8ToWide(Trim(content.substr(1, close - 1)));
        }
        return line;
    }
    // The search runs on the untrimmed text, so the offset stays valid for later substr calls.
    // Example: "  k = v" has separator 4 and name "k", while "=v" has an empty name and is no
    // entry.
    const size_t separator = line.text.find('=');
    if (separator == line.text.npos) {
        return line;
    }
    const std::string_view name = Trim(text.substr(0, separator));
    if (!name.empty()) {
        line.kind = Kind::Entry;
        line.name = Utf8ToWide(name);
        line.separator = separator;
    }
    return line;
}

std::string ProfileDocument::EntryText(std::string_view key, std::u16string_view value) {
    std::string text(key);
    text += '=';
    text += WideToUtf8(value);
    return text;
}

ProfileDocument::Line ProfileDocument::Keep(std::string text) {
    // The text is stored through unique_ptr, so its characters stay put as m_written grows, and
    // the returned line is parsed from that stored copy.
    m_written.push_back(std::make_unique<const std::string>(std::move(text)));
    return ParseLine(*m_written.back());
}

std::optional<ProfileDocument::Range> ProfileDocument::FindSection(std::u16string_view name) const {
    name = Trim(name);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && SameName(m_lines[i].name, name)) {
            // The range is half-open: body lines run from header + 1 up to end, which is the next
            // header or the end of the document.
            return Range{i, SectionEnd(i)};
        }
    }
    return std::nullopt;
}

size_t ProfileDocument::SectionEnd(size_t header) const {
    size_t end = header + 1;
    while (end < m_lines.size() && m_lines[end].kind != Kind::Section) {
        ++end;
    }
    return end;
}

std::optional<size_t> ProfileDocument::FindKey(const Range& range, std::u16string_view key) const {
    key = Trim(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (m_lines[i].kind == Kind::Entry && SameName(m_lines[i].name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<const ProfileDocument::Line*> ProfileDocument::UniqueEntries(
    std::u16string_view section) const {
    // The pointers point into m_lines and stay good only until the next edit changes it.
    std::vector<const Line*> entries;
    const std::optional<Range> range = FindSection(section);
    if (!range) {
        return entries;
    }
    std::set<std::u16string, NoCaseLess> seen;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        // Keeps the first entry of each key, comparing names without case.
        if (m_lines[i].kind == Kind::Entry && seen.insert(m_lines[i].name).second) {
            entries.push_back(&m_lines[i]);
        }
    }
    return entries;
}

}  // namespace nimbo
