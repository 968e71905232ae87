/*
 * Tests the text conversions: UTF-8 to and from UTF-16 with U+FFFD in place of ill-formed input,
 * and the ANSI code page chosen by NIMBO_ANSI_CODEPAGE with UTF-8 as the fallback. It also checks
 * the Win32-style length and error rules of MultiByteToWideChar and WideCharToMultiByte.
 * Case-insensitive comparison and lower-casing are tested across several scripts.
 * ScopedEnvironment gives each code-page test its own setting and puts the previous one back when
 * the test ends.
 */
#include "nimbo/Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "nimbo/System.h"
#include "nimbo/WinError.h"

using namespace std::string_literals;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
    // Saves the current value, if any, before changing it; a nullptr value unsets the variable
    // instead.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Restores the saved value, or unsets the variable if it had none, so later tests see the
    // environment as it was.
    ~ScopedEnvironment() {
        if (m_old) {
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    // Empty when the variable was unset at construction.
    std::optional<std::string> m_old;
};

struct TextPair {
    const char* name;
    std::string utf8;
    std::u16string wide;
};

TEST(Utf8Conversion, ValidTextRoundTrips) {
    // Each case must convert both ways unchanged; the s suffix keeps the embedded zero, which a
    // plain pointer literal would cut off.
    const TextPair cases[] = {
        {"ascii", "login.ini", u"login.ini"},
        {"two-byte", "caf\xC3\xA9", u"café"},
        {"three-byte", "\xE6\x89\x8B\xE5\x8A\xA8\xE5\xA4\x87\xE4\xBB\xBD", u"手动备份"},
        {"four-byte", "\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},
        {"embedded zero", "a\0b"s, u"a\0b"s},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nimbo::Utf8ToWide(c.utf8), c.wide) << c.name;
        EXPECT_EQ(nimbo::WideToUtf8(c.wide), c.utf8) << c.name;
    }
}

// One U+FFFD stands for each maximal ill-formed part. A valid prefix cut short counts once, as in
// the cut four-byte sequence that still lets 中 through. A byte that cannot continue what came
// before counts on its own, so the overlong and surrogate forms give one U+FFFD per byte.
TEST(Utf8Conversion, EachIllFormedPartBecomesOneReplacementCharacter) {
    const TextPair cases[] = {
        {"lone continuation byte", "a\x80"s + "b", u"a\uFFFDb"},
        {"sequence cut by the end", "a\xE4\xB8", u"a\uFFFD"},
        {"sequence cut by ascii", "\xE4\xB8"s + "b", u"\uFFFDb"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"never a lead byte", "\xFF\xFE", u"\uFFFD\uFFFD"},
        {"four-byte cut then valid", "\xF0\x9F\x98\xE4\xB8\xAD", u"\uFFFD中"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nimbo::Utf8ToWide(c.utf8), c.wide) << c.name;
    }
}

// The other way, each unpaired surrogate unit becomes the three UTF-8 bytes of U+FFFD, and a
// reversed pair counts as two unpaired units.
TEST(Utf8Conversion, UnpairedSurrogatesBecomeReplacementCharacters) {
    const TextPair cases[] = {
        {"lone high",
         "a\xEF\xBF\xBD"
         "b",
         u"a\xD800"
         u"b"},
        {"lone low", "\xEF\xBF\xBD", u"\xDC00"},
        {"high at the end", "x\xEF\xBF\xBD", u"x\xD83D"},
        {"pair reversed", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nimbo::WideToUtf8(c.wide), c.utf8) << c.name;
    }
}

// m_gbk and m_chinese must stay each other's conversion; the GBK tests compare against both.
class AnsiCodePageTest : public ::testing::Test {
protected:
    // 中文测试 in GBK.
    const std::string m_gbk = "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";
    const std::u16string m_chinese = u"中文测试";
};

// Unset, empty, "utf8" and an unknown name all fall back to UTF-8, and the ANSI calls then match
// the UTF-8 ones.
TEST_F(AnsiCodePageTest, IsUtf8WhenUnsetOrUnknown) {
    for (const char* setting : {static_cast<const char*>(nullptr), "", "utf8", "NO-SUCH-CHARSET"}) {
        ScopedEnvironment codePage("NIMBO_ANSI_CODEPAGE", setting);
        EXPECT_EQ(nimbo::AnsiCodePageName(), "UTF-8") << (setting ? setting : "unset");
        EXPECT_EQ(nimbo::WideToAnsi(m_chinese), nimbo::WideToUtf8(m_chinese));
        EXPECT_EQ(nimbo::AnsiToWide(nimbo::WideToUtf8(m_chinese)), m_chinese);
    }
}

TEST_F(AnsiCodePageTest, GbkRoundTripsChineseText) {
    ScopedEnvironment codePage("NIMBO_ANSI_CODEPAGE", "GBK");
    EXPECT_EQ(nimbo::AnsiCodePageName(), "GBK");
    EXPECT_EQ(nimbo::WideToAnsi(m_chinese), m_gbk);
    EXPECT_EQ(nimbo::AnsiToWide(m_gbk), m_chinese);

    char16_t wide[8] = {};
    // With length -1 the terminator is converted too: four characters plus the zero give 5.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, m_gbk.c_str(), -1, wide, 8), 5);
    EXPECT_EQ(std::u16string(wide), m_chinese);
}

TEST_F(AnsiCodePageTest, GbkReplacesWhatItCannotHold) {
    ScopedEnvironment codePage("NIMBO_ANSI_CODEPAGE", "GBK");
    // Input that GBK cannot decode becomes U+FFFD, both a stray byte and a lead byte cut off by
    // the end.
    EXPECT_EQ(nimbo::AnsiToWide("a\xFF"
                                "b"),
              u"a\uFFFDb");
    EXPECT_EQ(nimbo::AnsiToWide("a\xD6"), u"a\uFFFD");

    // One default character per character, a surrogate pair included.
    const std::u16string emoji = u"中\xD83D\xDE00文";
    BOOL usedDefault = FALSE;
    char bytes[16] = {};
    // Four units, one of them a surrogate pair, become 2 + 1 + 2 bytes. The caller's '#' stands
    // for the whole pair and usedDefault reports that it was used; WideToAnsi substitutes '?'
    // instead.
    const int written = WideCharToMultiByte(CP_ACP, 0, emoji.c_str(), int(emoji.size()), bytes,
                                            sizeof(bytes), "#", &usedDefault);
    EXPECT_EQ(std::string(bytes, written), "\xD6\xD0#\xCE\xC4");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(nimbo::WideToAnsi(emoji), "\xD6\xD0?\xCE\xC4");
}

// A numbered code page is used as given: 中 takes 2 bytes under it, and a number with no known
// charset fails with ERROR_INVALID_PARAMETER.
TEST_F(AnsiCodePageTest, NumberedCodePagesUseIconv) {
    char bytes[8] = {};
    EXPECT_EQ(WideCharToMultiByte(936, 0, u"中", 1, bytes, sizeof(bytes), nullptr, nullptr), 2);
    EXPECT_EQ(std::string(bytes, 2), "\xD6\xD0");

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(4242, 0, "a", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// text is compared only when a buffer was passed and the call succeeded.
struct BufferCase {
    const char* name;
    int sourceLength;
    int targetLength;
    int result;
    DWORD error;  // when result is 0
    std::u16string text;
};

TEST(MultiByteToWideChar, FollowsWin32LengthRules) {
    const std::string source =
        "\xE4\xB8\xAD"
        "a\xF0\x9F\x98\x80";  // 中a😀: 8 bytes, 4 units
    // The source is 8 bytes and 4 units: -1 also converts the zero, giving 5; an explicit 8 gives
    // 4; 4 bytes, 中 and a, give 2. A buffer of 4 against 5 needed fails whole.
    const BufferCase cases[] = {
        {"-1 counts the terminator", -1, 0, 5, 0, u""},
        {"an explicit length does not", 8, 0, 4, 0, u""},
        {"a part", 4, 0, 2, 0, u""},
        {"exact buffer with terminator", -1, 5, 5, 0, u"中a\xD83D\xDE00\0"s},
        {"exact buffer without", 8, 4, 4, 0, u"中a\xD83D\xDE00"},
        {"buffer one short", -1, 4, 0, ERROR_INSUFFICIENT_BUFFER, u""},
        {"empty source", 0, 0, 0, ERROR_INVALID_PARAMETER, u""},
        {"length below -1", -2, 0, 0, ERROR_INVALID_PARAMETER, u""},
        {"negative buffer size", -1, -1, 0, ERROR_INVALID_PARAMETER, u""},
    };
    for (const auto& c : cases) {
        // One sentinel unit past the requested size catches any write beyond it; with a size of 0
        // or less no buffer is passed, so the call only measures.
        std::vector<char16_t> buffer(std::max(c.targetLength, 0) + 1, u'#');
        SetLastError(0);
        const int result =
            MultiByteToWideChar(CP_UTF8, 0, source.c_str(), c.sourceLength,
                                c.targetLength > 0 ? buffer.data() : nullptr, c.targetLength);
        EXPECT_EQ(result, c.result) << c.name;
        if (result == 0) {
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        }
        if (c.targetLength > 0 && result > 0) {
            EXPECT_EQ(std::u16string(buffer.data(), result), c.text) << c.name;
        }
        EXPECT_EQ(buffer.back(), u'#') << c.name << ": wrote past the buffer";
    }
}

TEST(MultiByteToWideChar, StrictFlagRejectsInvalidInput) {
    SetLastError(0);
    // MB_ERR_INVALID_CHARS turns an invalid byte into a failure; without it the byte becomes
    // U+FFFD and "a\xFF" counts 2 units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, nullptr, 0), 2);
}

TEST(WideCharToMultiByte, FollowsWin32LengthRules) {
    // 中 takes 3 bytes and a takes 1, so -1 counts 5 with the zero and length 2 counts 4.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"中a", -1, nullptr, 0, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"中a", 2, nullptr, 0, nullptr, nullptr), 4);

    char bytes[5] = {'#', '#', '#', '#', '#'};
    SetLastError(0);
    // Four bytes cannot hold 5, so the call fails whole and bytes[4] stays untouched.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"中a", -1, bytes, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(bytes[4], '#');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"中a", -1, bytes, 5, nullptr, nullptr), 5);
    EXPECT_STREQ(bytes,
                 "\xE4\xB8\xAD"
                 "a");
}

TEST(WideCharToMultiByte, UnpairedSurrogateFailsOnlyWhenStrict) {
    const char16_t lone[] = {u'a', 0xD800, 0};
    SetLastError(0);
    EXPECT_EQ(
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, nullptr, 0, nullptr, nullptr),
        0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    char bytes[8] = {};
    // Without the flag the lone surrogate becomes U+FFFD's three bytes: 1 + 3 + the zero = 5.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, bytes, sizeof(bytes), nullptr, nullptr), 5);
    EXPECT_STREQ(bytes, "a\xEF\xBF\xBD");
}

TEST(CompareNoCase, ComparesNamesAsWindowsDoes) {
    struct Case {
        std::u16string left;
        std::u16string right;
        int sign;
    };
    const Case cases[] = {
        {u"Login.INI", u"login.ini", 0},
        {u"ÀÉÎÕÜ", u"àéîõü", 0},
        {u"ŁŻÓŁW", u"łżółw", 0},
        {u"ΑΒΓΔ", u"αβγδ", 0},
        {u"ПРИВЕТ Ё", u"привет ё", 0},
        {u"ＡＢＣ", u"ａｂｃ", 0},
        {u"手动备份", u"手动备份", 0},
        {u"a", u"B", -1},
        {u"b", u"A", 1},
        {u"ab", u"ABC", -1},
        {u"abc", u"AB", 1},
        {u"a", u"á", -1},
        {u"", u"", 0},
    };
    for (const auto& c : cases) {
        const int result = nimbo::CompareNoCase(c.left, c.right);
        // Only the sign is compared. Accented Latin, Polish, Greek, Cyrillic and fullwidth letters
        // fold, a shorter prefix sorts first, and a stays apart from á, sorting before it.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << nimbo::WideToUtf8(c.left) << " vs " << nimbo::WideToUtf8(c.right);
    }
}

TEST(ToLowerCase, LowersLettersAndKeepsTheRest) {
    // Only letters change; digits, punctuation, CJK and a surrogate pair pass through unchanged.
    EXPECT_EQ(nimbo::ToLowerCase(u"ÀB Ж Ω Ÿ Ａ 1-_ 中 \xD83D\xDE00"),
              u"àb ж ω ÿ ａ 1-_ 中 \xD83D\xDE00");
}

}  // namespace
