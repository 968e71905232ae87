// The checks of texts that come from outside: UTF-8 as reports must be, and log lines that no
// request can break or forge.
#include <gtest/gtest.h>

#include <string>

#include "ServerLog.h"
#include "ServerText.h"

namespace {

TEST(ServerText, AcceptsOnlyWellFormedUtf8) {
    struct Case {
        std::string text;
        bool valid;
    };
    // U+10FFFF (F4 8F BF BF) and U+D7FF (ED 9F BF) are the largest values accepted just below each
    // refused range; a zero byte is refused even though UTF-8 allows it.
    const Case cases[] = {
        {"plain ASCII", true},
        {"\xE7\x94\xA8\xE6\x88\xB7", true},
        {"\xF0\x9F\x98\x80 and \xF4\x8F\xBF\xBF", true},
        {"\xED\x9F\xBF before the surrogates", true},
        {std::string("zero\0byte", 9), false},
        {"overlong \xC0\xAF", false},
        {"overlong \xE0\x80\xAF", false},
        {"overlong \xF0\x80\x80\xAF", false},
        {"surrogate \xED\xA0\x80", false},
        {"past U+10FFFF \xF4\x90\x80\x80", false},
        {"lone follower \x80", false},
        {"cut \xE7\x94", false},
        {"\xFF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orb::IsUtf8Text(c.text), c.valid) << c.text;
        const std::string repaired = orb::ValidUtf8(c.text);
        // ValidUtf8 may keep a zero byte, so its result need only be valid where no NUL is left.
        EXPECT_TRUE(orb::IsUtf8Text(repaired) || repaired.find('\0') != std::string::npos);
        if (c.valid) {
            EXPECT_EQ(repaired, c.text);
        }
    }
    // Each of the three surrogate bytes becomes its own U+FFFD, so three bytes grow to nine.
    EXPECT_EQ(orb::ValidUtf8("a\xED\xA0\x80z"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

// Control bytes, DEL and every byte from 0x80 become lowercase \xNN, and a backslash is doubled,
// so a literal "\x0a" in a request cannot pass for an escaped newline.
TEST(ServerLog, EscapesEverythingThatCouldBreakOrForgeALine) {
    const std::pair<std::string, std::string> cases[] = {
        {"GET /intf.php 200", "GET /intf.php 200"},
        {"/a\n2026-01-01 00:00:00 orb-server: forged",
         "/a\\x0a2026-01-01 00:00:00 orb-server: forged"},
        {"/a\r\x1b[2K", "/a\\x0d\\x1b[2K"},
        {"back\\slash", "back\\\\slash"},
        {"\xE7\x94\xA8\x7f", "\\xe7\\x94\\xa8\\x7f"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(orb::LogEscaped(text), written) << text;
}

}  // namespace
