#include "nimbo/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "nimbo/Strings.h"

namespace {

struct FormatCase {
    const char* name;
    std::u16string actual;
    std::u16string expected;
};

// Results are compared as UTF-8 so that a failure prints readable text, and the case name tells
// which line failed.
void ExpectAll(std::initializer_list<FormatCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(nimbo::WideToUtf8(c.actual), nimbo::WideToUtf8(c.expected)) << c.name;
    }
}

using nimbo::FormatWide;

TEST(FormatWide, TextFollowsWindowsWideConventions) {
    const char16_t unterminated[3] = {u'a', u'b', u'c'};
    // Width counts UTF-16 units, so 中, one unit, gets three spaces in a width of 4. Narrow
    // precision counts bytes, so 5 keeps "a" and the 3-byte 中 (4 bytes) but not the next
    // character, which would reach 7. A precision also stops the read, so the unterminated array
    // needs no zero.
    ExpectAll({
        {"%s is wide", FormatWide(u"[%s]", u"手动备份"), u"[手动备份]"},
        {"%ls and %ws are wide", FormatWide(u"%ls%ws", u"a", u"b"), u"ab"},
        {"%S is narrow UTF-8", FormatWide(u"%S", "\xE4\xB8\xAD"), u"中"},
        {"%hs is narrow", FormatWide(u"%hs|%lS", "n", u"w"), u"n|w"},
        {"null wide text", FormatWide(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[(null)]"},
        {"null narrow text", FormatWide(u"[%S]", static_cast<const char*>(nullptr)), u"[(null)]"},
        {"width counts units", FormatWide(u"[%4s]", u"中"), u"[   中]"},
        {"left-aligned text", FormatWide(u"[%-4s]", u"ab"), u"[ab  ]"},
        {"precision cuts text", FormatWide(u"[%.*s]", 2, u"abcdef"), u"[ab]"},
        {"precision bounds the read", FormatWide(u"[%.3s]", unterminated), u"[abc]"},
        {"narrow precision keeps characters whole",
         FormatWide(u"[%.5S]", "a\xE4\xB8\xAD\xE6\x96\x87"), u"[a中]"},
        {"%c is a wide character", FormatWide(u"%c%c", u'中', u'a'), u"中a"},
        {"%C and %hc are narrow", FormatWide(u"%C%hc", 'x', 'y'), u"xy"},
        {"%%", FormatWide(u"100%%"), u"100%"},
    });
}

TEST(FormatWide, IntegersFollowWindowsSizes) {
    // h narrows to 16 bits, so 65537 wraps to 1 and -1 to 65535, and hh narrows to 8 bits, so 255
    // prints as -1. The sign counts toward the width, so -42 in a width of 5 gets two zeros.
    ExpectAll({
        {"%d", FormatWide(u"%d|%i", -42, 7), u"-42|7"},
        {"%ld is 32-bit", FormatWide(u"%ld %d", int32_t(-7), 3), u"-7 3"},
        {"%lu is 32-bit", FormatWide(u"%lu", -1), u"4294967295"},
        {"%I64d", FormatWide(u"%I64d", int64_t(-1234567890123)), u"-1234567890123"},
        {"%lld", FormatWide(u"%lld", INT64_MIN), u"-9223372036854775808"},
        {"64-bit unsigned and hex",
         FormatWide(u"%I64u %I64x %llX", UINT64_MAX, 0xABCDEF012345ull, 255ull),
         u"18446744073709551615 abcdef012345 FF"},
        {"%I32d", FormatWide(u"%I32d", -3), u"-3"},
        {"%zu and %Iu are pointer-sized", FormatWide(u"%zu %Iu", size_t(1) << 40, size_t(5)),
         u"1099511627776 5"},
        {"%hd is short", FormatWide(u"%hd %hu", 65537, -1), u"1 65535"},
        {"%hhd is char", FormatWide(u"%hhd", 255), u"-1"},
        {"hex, octal, alternate", FormatWide(u"%x %X %#x %o", 255, 255, 255, 8), u"ff FF 0xff 10"},
        {"%-5d", FormatWide(u"[%-5d]", 42), u"[42   ]"},
        {"%5d", FormatWide(u"[%5d]", 42), u"[   42]"},
        {"%05d", FormatWide(u"[%05d]", -42), u"[-0042]"},
        {"%.3d", FormatWide(u"[%.3d]", 7), u"[007]"},
        {"%+d and % d", FormatWide(u"%+d % d", 5, 5), u"+5  5"},
        {"* width", FormatWide(u"[%*d]", 6, 7), u"[     7]"},
        {"negative * width aligns left", FormatWide(u"[%*d]", -3, 7), u"[7  ]"},
        {"%02d:%02d", FormatWide(u"%02d:%02d", 9, 5), u"09:05"},
        {"%4d-%02d-%02d", FormatWide(u"%4d-%02d-%02d", 2013, 1, 31), u"2013-01-31"},
    });
}

TEST(FormatWide, FloatsAndPointers) {
    // %p pads the pointer to 16 upper-case hex digits, so 0xABC gets 13 leading zeros.
    ExpectAll({
        {"%05.2f", FormatWide(u"[%05.2f]", 3.14159), u"[03.14]"},
        {"%.1f", FormatWide(u"%.1f", -0.05), u"-0.1"},
        {"%e", FormatWide(u"%.2e", 12345.0), u"1.23e+04"},
        {"%g", FormatWide(u"%g", 0.5), u"0.5"},
        {"%p is upper-case hex, all digits",
         FormatWide(u"%p", reinterpret_cast<void*>(uintptr_t{0xABC})), u"0000000000000ABC"},
    });
}

TEST(FormatWide, PrintsWhatItDoesNotKnowAsWritten) {
    int written = 12345;
    // The unknown %y takes no argument, so 3 reaches %d. %n does take its pointer, since 4 reaches
    // %d, but prints itself instead of storing a count.
    ExpectAll({
        {"unknown conversion", FormatWide(u"%y %d", 3), u"%y 3"},
        {"%n writes nothing", FormatWide(u"a%nb%d", &written, 4), u"a%nb4"},
        {"trailing percent", FormatWide(u"50%"), u"50%"},
        {"cut-off conversion", FormatWide(u"x%-5"), u"x%-5"},
        {"null format", nimbo::FormatWide(nullptr), u""},
    });
    // The value is unchanged, so nothing was written through the pointer given to %n.
    EXPECT_EQ(written, 12345);
}

}  // namespace
