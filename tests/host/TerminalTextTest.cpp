// What nimbo-host prints of outside text: nothing that steers the terminal or reorders the line.
#include <gtest/gtest.h>

#include <string>

#include "TerminalText.h"

namespace {

using nimbo::host::TerminalText;

// Each case pairs UTF-16 input with the UTF-8 that Line must print. Control characters (ESC, BEL,
// CR, LF, DEL and the eight-bit CSI) become spaces. Bidirectional overrides, isolates, marks and
// the line and paragraph separators become U+FFFD (EF BF BD).
TEST(TerminalText, NothingThatSteersTheTerminalOrTurnsTheLineGetsThrough) {
    struct Case {
        const char* what;
        std::u16string text;
        std::string printed;
    };
    const Case cases[] = {
        {"plain", u"a@example.test 用户", "a@example.test 用户"},
        {"window title and clear screen", u"\x1b]0;owned\x07\x1b[2J name", " ]0;owned  [2J name"},
        {"eight-bit escape",
         u"a\x9b"
         u"31mred",
         "a 31mred"},
        {"line ends and delete", u"one\r\ntwo\x7f", "one  two "},
        {"right-to-left override", u"file\x202Etxt.exe", "file\xEF\xBF\xBDtxt.exe"},
        {"line separator", u"one\x2028two\x2029", "one\xEF\xBF\xBDtwo\xEF\xBF\xBD"},
        {"isolates and marks", u"\x2066\x2069\x200E\x200F\x061C",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalText::Line(c.text), c.printed) << c.what;
    }
    // The UTF-8 overload follows the same rules: ESC becomes a space and the encoded right-to-left
    // override becomes U+FFFD.
    EXPECT_EQ(TerminalText::Line(std::string_view("\x1b[2Jname\xE2\x80\xAE")),
              " [2Jname\xEF\xBF\xBD");
}

}  // namespace
