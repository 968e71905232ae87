/*
 * Rewrites outside text into one printable line, one UTF-16 unit at a time. Control units become
 * blanks, and direction or line-break characters become U+FFFD, before the text is converted to
 * UTF-8. The UTF-8 overload widens its input first and reuses the same rules.
 */
#include "TerminalText.h"

#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

bool TurnsOrBreaksTheLine(char16_t c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string TerminalText::Line(std::u16string_view text) {
    std::u16string plain(text);
    for (char16_t& c : plain) {
        if (IsControl(c)) {
            c = u' ';
        } else if (TurnsOrBreaksTheLine(c)) {
            c = u'\xFFFD';
        }
    }
    return WideToUtf8(plain);
}

std::string TerminalText::Line(std::string_view utf8) {
    return Line(Utf8ToWide(utf8));
}

}  // namespace nimbo::host
