// The ANSI doors to the string encryption: conversions, cutting to the buffer, readiness.
#include "Security/AnsiStringCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nimbo/Strings.h"

namespace {

// An operation that records its arguments and answers a fixed text and result.
class FakeOperation {
public:
    // Stands in for an encrypt or decrypt function and remembers the context and text it was
    // given.
    FakeOperation(std::u16string answer, int result) : answer(std::move(answer)), result(result) {}

    std::u16string answer;
    int result;
    std::u16string seenContext;
    std::u16string seenText;

    CAnsiStringCipher::Operation AsOperation() {
        // Records the wide texts Call passed in, then hands back answer as a newly allocated BSTR
        // together with the fixed result.
        return [this](const char16_t* context, const char16_t* text, BSTR* out) {
            seenContext = context;
            seenText = text;
            *out = SysAllocString(answer.c_str());
            return result;
        };
    }
};

// capacity is the whole buffer size, terminator included; expected is what the buffer holds up to
// its first zero.
struct CutCase {
    std::u16string answer;
    int32_t capacity;
    std::string expected;
};

class AnsiStringCipherCutTest : public testing::TestWithParam<CutCase> {};

// Four guard bytes past capacity show that nothing is written beyond it. The operation's result,
// 7, is passed through unchanged.
TEST_P(AnsiStringCipherCutTest, ResultIsCutToTheBufferAndTerminated) {
    FakeOperation operation(GetParam().answer, 7);
    std::string buffer(GetParam().capacity + 4, '#');
    EXPECT_EQ(CAnsiStringCipher::Call(u"EncryptStringA", operation.AsOperation(), "ctx", "text",
                                      buffer.data(), GetParam().capacity),
              7);
    EXPECT_EQ(std::string(buffer.c_str()), GetParam().expected);
    EXPECT_EQ(buffer.substr(GetParam().capacity), "####") << "nothing beyond the capacity";
}

// Capacity 4 holds "abc" plus the terminator, and capacity 1 holds the terminator alone. The two
// CJK characters take 6 UTF-8 bytes, so capacity 3 keeps only the first 2 bytes and cuts the first
// character, while capacity 7 holds all 6.
INSTANTIATE_TEST_SUITE_P(Capacities, AnsiStringCipherCutTest,
                         testing::Values(CutCase{u"abcdef", 1, ""}, CutCase{u"abcdef", 4, "abc"},
                                         CutCase{u"abcdef", 7, "abcdef"},
                                         CutCase{u"abcdef", 100, "abcdef"},
                                         CutCase{u"\u5bc6\u7801", 3, "\xe5\xaf"},
                                         CutCase{u"\u5bc6\u7801", 7, "\xe5\xaf\x86\xe7\xa0\x81"}));

// UTF-8 bytes are converted to wide text before the operation sees them; the 6 bytes become 2
// characters.
TEST(AnsiStringCipherTest, TextsReachTheOperationAsWideText) {
    FakeOperation operation(u"out", 1);
    char buffer[16];
    CAnsiStringCipher::Call(u"DecryptStringA", operation.AsOperation(), "\xe5\xaf\x86\xe7\xa0\x81",
                            "plain text", buffer, sizeof(buffer));
    EXPECT_EQ(operation.seenContext, u"\u5bc6\u7801");
    EXPECT_EQ(operation.seenText, u"plain text");
}

// With the running flag false, Run returns 0 without calling the operation or touching the buffer.
TEST(AnsiStringCipherTest, NothingHappensWhileThePluginIsNotRunning) {
    FakeOperation operation(u"out", 1);
    char buffer[8] = "untouch";
    EXPECT_EQ(CAnsiStringCipher::Run(u"EncryptStringA", false, operation.AsOperation(), "c", "t",
                                     buffer, sizeof(buffer)),
              0);
    EXPECT_STREQ(buffer, "untouch");
    EXPECT_EQ(operation.seenText, u"");
}

}  // namespace
