// Text that came from outside (a server's message, a user name, a notice) made safe to print on a
// terminal as part of one line: control characters (C0, DEL, C1) become blanks, so no escape
// sequence reaches the terminal, and the characters that turn the direction of text or break a
// line without being a control character (U+061C, U+200E, U+200F, U+2028, U+2029, U+202A to
// U+202E, U+2066 to U+2069) become U+FFFD, so the line reads as it is stored. Pure functions,
// any thread.
#pragma once

#include <string>
#include <string_view>

namespace nimbo::host {

class TerminalText {
public:
    static std::string Line(std::u16string_view text);
    // The same for UTF-8 text; bytes that are not UTF-8 become U+FFFD.
    static std::string Line(std::string_view utf8);
};

}  // namespace nimbo::host
