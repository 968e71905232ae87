/*
 * Checks the length-prefixed UTF-16 strings. Each allocation must hold a 32-bit byte count just
 * before the returned pointer, then the text, then a zero unit, and the length functions must read
 * that prefix. A null string counts as empty.
 */
#include "nimbo/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace std::string_literals;

namespace {

// The byte length stored in the four bytes before the text.
uint32_t StoredByteLength(BSTR text) {
    uint32_t length = 0;
    // memcpy reads the prefix without assuming that the address is aligned for a uint32_t.
    std::memcpy(&length, reinterpret_cast<const char*>(text) - sizeof(length), sizeof(length));
    return length;
}

// Each case pairs a freshly allocated string with the units it should hold, and the loop frees it
// once checked.
struct BstrCase {
    const char* name;
    BSTR text;
    std::u16string expected;
};

TEST(Bstr, KeepsByteLengthBeforeTextAndZeroAfter) {
    const BstrCase cases[] = {
        {"SysAllocString", SysAllocString(u"héllo 中"), u"héllo 中"},
        {"empty", SysAllocString(u""), u""},
        {"embedded zeros", SysAllocStringLen(u"a\0b\0", 4), u"a\0b\0"s},
        {"part of a text", SysAllocStringLen(u"abcdef", 3), u"abc"},
        {"null text with a length is zeroed", SysAllocStringLen(nullptr, 5), std::u16string(5, 0)},
        {"surrogate pair counts two", SysAllocString(u"\xD83D\xDE00"), u"\xD83D\xDE00"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.text, nullptr) << c.name;
        // The prefix counts bytes, two per UTF-16 unit: "héllo 中" is 7 units, so 14 bytes, and the
        // surrogate pair is 2 units, so 4 bytes.
        EXPECT_EQ(StoredByteLength(c.text), c.expected.size() * 2) << c.name;
        EXPECT_EQ(SysStringByteLen(c.text), c.expected.size() * 2) << c.name;
        EXPECT_EQ(SysStringLen(c.text), c.expected.size()) << c.name;
        EXPECT_EQ(std::u16string(c.text, SysStringLen(c.text)), c.expected) << c.name;
        // The terminating zero follows all the units, even when the text holds zeros of its own.
        EXPECT_EQ(c.text[c.expected.size()], 0) << c.name;
        SysFreeString(c.text);
    }
}

TEST(Bstr, NullIsAnEmptyString) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, RefusesALengthThePrefixCannotHold) {
    // 0x80000000 units make 2^32 bytes, one more than the largest value a 32-bit prefix can hold.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

}  // namespace
