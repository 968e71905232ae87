// Base64 with the standard alphabet and with a configured one.
#include <gtest/gtest.h>

#include <string>

#include "common/Base64.h"

namespace {

// The bytes are a C string, so no case here can hold a zero byte; BinaryBytesRoundTrip covers zero
// and high bytes instead.
struct KnownText {
    const char* bytes;
    const char* text;
};

// RFC 4648 section 10.
class Base64KnownTextTest : public testing::TestWithParam<KnownText> {};

// Each vector is checked both ways. Decode is an ASSERT, so a failed decode stops the test before
// the decoded text is compared.
TEST_P(Base64KnownTextTest, EncodesAndDecodesTheRfcVectors) {
    const CBase64 base64;
    EXPECT_EQ(base64.Encode(GetParam().bytes), GetParam().text);
    std::string decoded;
    ASSERT_TRUE(base64.Decode(GetParam().text, decoded));
    EXPECT_EQ(decoded, GetParam().bytes);
}

// The inputs cover every length remainder modulo three. One byte ("f") gives two characters plus
// "==", two bytes ("fo") give three plus "=", and three bytes ("foo") give four characters with no
// filler. The empty input must encode to empty and decode successfully.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64KnownTextTest,
                         testing::Values(KnownText{"", ""}, KnownText{"f", "Zg=="},
                                         KnownText{"fo", "Zm8="}, KnownText{"foo", "Zm9v"},
                                         KnownText{"foob", "Zm9vYg=="},
                                         KnownText{"fooba", "Zm9vYmE="},
                                         KnownText{"foobar", "Zm9vYmFy"}));

class Base64RejectTest : public testing::TestWithParam<const char*> {};

TEST_P(Base64RejectTest, RejectsAndEmptiesTheOutput) {
    // The output starts non-empty, so the emptiness check proves that a failed Decode clears what
    // the caller passed in rather than leaving it as it was.
    std::string decoded = "left over";
    EXPECT_FALSE(CBase64().Decode(GetParam(), decoded));
    EXPECT_TRUE(decoded.empty());
}

INSTANTIATE_TEST_SUITE_P(Malformed, Base64RejectTest,
                         testing::Values("Zm9vY",     // length not a multiple of four
                                         "Zm9v!mFy",  // character outside the alphabet
                                         "Zg=a",      // "=" before the end
                                         "Z===",      // three fillers
                                         "Zg==Zm9v",  // filler inside the text
                                         "Zm 9v"));

TEST(Base64Test, BinaryBytesRoundTrip) {
    std::string bytes;
    // All 256 byte values, including zero and values above 127, must survive an encode and decode
    // unchanged.
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    const CBase64 base64;
    std::string decoded;
    ASSERT_TRUE(base64.Decode(base64.Encode(bytes), decoded));
    EXPECT_EQ(decoded, bytes);
}

TEST(Base64Test, ConfiguredAlphabetIsUsedAndAnInvalidOneFallsBack) {
    // Reversing the standard alphabet keeps the same 64 distinct characters in another order, so
    // it is valid but unlike the standard one.
    const std::string reversed(CBase64::kStandardAlphabet.rbegin(),
                               CBase64::kStandardAlphabet.rend());
    const CBase64 custom(reversed);
    // The text must differ from the standard "Zm9vYmFy", which shows that the configured alphabet
    // is the one used.
    EXPECT_EQ(custom.Encode("foobar"), "mZCQnZ6N");
    std::string decoded;
    ASSERT_TRUE(custom.Decode("mZCQnZ6N", decoded));
    EXPECT_EQ(decoded, "foobar");

    // Dropping the first reversed character leaves 63 characters. Adding "=" restores the count
    // but uses the filler sign, and adding "a" restores it with a letter already present. All
    // three are rejected.
    EXPECT_FALSE(CBase64::IsValidAlphabet(reversed.substr(1)));
    EXPECT_FALSE(CBase64::IsValidAlphabet(reversed.substr(1) + "="));
    EXPECT_FALSE(CBase64::IsValidAlphabet(reversed.substr(1) + "a"));
    // A rejected alphabet makes the constructor fall back to the standard one, so the RFC result
    // for "foobar" appears.
    EXPECT_EQ(CBase64(reversed.substr(1)).Encode("foobar"), "Zm9vYmFy");
}

}  // namespace
