// The tagged string format, its scrambling and the string keys.
#include "Security/DataEncryptEx.h"

#include <gtest/gtest.h>

#include <string>

#include "Security/Aes128Ecb.h"
#include "common/Base64.h"

namespace {

// A 32-character key used by most of the tests below.
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kTag(CDataEncryptEx::kTag);

// The body of a tagged text, decrypted by AES alone.
std::string DecryptedBody(const std::string& tagged, const std::string& key) {
    std::string cipherText;
    std::string plain;
    EXPECT_TRUE(CBase64().Decode(tagged.substr(kTag.size()), cipherText));
    EXPECT_TRUE(CAes128Ecb::Decrypt(key, cipherText, plain));
    return plain;
}

struct TaggedLength {
    std::string text;
    size_t bodyChars;
};

class TaggedFormatTest : public testing::TestWithParam<TaggedLength> {};

// n bytes scramble to 1 + 2n, filled to whole blocks: 1 and 7 bytes make one block, 8 bytes two.
TEST_P(TaggedFormatTest, BodyHoldsTheScrambledTextInWholeBlocks) {
    const CDataEncryptEx cipher;
    std::string tagged;
    ASSERT_TRUE(cipher.N_Encrypt(GetParam().text, kKey, tagged));
    ASSERT_TRUE(tagged.starts_with(kTag));
    EXPECT_EQ(tagged.size() - kTag.size(), GetParam().bodyChars);

    const std::string scrambled = DecryptedBody(tagged, kKey);
    const size_t used = 1 + 2 * GetParam().text.size();
    ASSERT_GE(scrambled.size(), used);
    // The first zero falls exactly at used only because scrambled bytes are never zero: the layout
    // byte is 1 or 2, fillers are 1 to 100, and the texts contain no zero.
    EXPECT_EQ(scrambled.find('\0'), used) << "zero bytes fill the last block";
    EXPECT_EQ(scrambled.find_first_not_of('\0', used), std::string::npos);
    EXPECT_EQ(CDataEncryptEx::Unscramble(scrambled.substr(0, used)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TaggedFormatTest,
                         testing::Values(TaggedLength{"a", 24}, TaggedLength{"seven!!", 24},
                                         TaggedLength{"eight!!!", 44},
                                         TaggedLength{std::string(23, 'x'), 64}));

class RoundTripTest : public testing::TestWithParam<std::string> {};

// The tagged form must differ from the input and decrypt back to it, including one exact block (16
// bytes) and long input (200 bytes).
TEST_P(RoundTripTest, DecryptGivesBackTheText) {
    const CDataEncryptEx cipher;
    std::string tagged;
    std::string plain;
    ASSERT_TRUE(cipher.N_Encrypt(GetParam(), kKey, tagged));
    EXPECT_NE(tagged, GetParam());
    ASSERT_TRUE(cipher.N_Decrypt(tagged, kKey, plain));
    EXPECT_EQ(plain, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, RoundTripTest,
                         testing::Values("a", "password", std::string(15, 'p'),
                                         std::string(16, 'p'), std::string(200, 'q'),
                                         "\xe5\xaf\x86\xe7\xa0\x81 secret"));

// Hand-built scrambles with layout bytes 2 and 1. The fillers sit between the letters, and the
// block is zero-filled and encrypted the way N_Encrypt would.
TEST(DataEncryptExTest, KnownTaggedTextDecrypts) {
    // Layout 2 puts the text at the odd offsets; layout 1 at the even ones.
    for (const std::string& scrambled :
         {std::string("\x02h\x05i\x63", 5), std::string("\x01\x07h\x64i", 5)}) {
        std::string block = scrambled + std::string(16 - scrambled.size(), '\0');
        std::string cipherText;
        ASSERT_TRUE(CAes128Ecb::Encrypt(kKey, block, cipherText));
        std::string plain;
        ASSERT_TRUE(CDataEncryptEx().N_Decrypt(kTag + CBase64().Encode(cipherText), kKey, plain));
        EXPECT_EQ(plain, "hi");
    }
}

// Text that already starts with the tag passes through unchanged instead of being encrypted again.
TEST(DataEncryptExTest, TaggedTextIsNotEncryptedTwice) {
    const CDataEncryptEx cipher;
    std::string once;
    std::string twice;
    ASSERT_TRUE(cipher.N_Encrypt("text", kKey, once));
    ASSERT_TRUE(cipher.N_Encrypt(once, kKey, twice));
    EXPECT_EQ(twice, once);
}

struct DecryptCase {
    const char* name;
    std::string text;
    std::string key;
    bool success;
    std::string output;
};

class DecryptCaseTest : public testing::TestWithParam<DecryptCase> {};

TEST_P(DecryptCaseTest, GivesTheFlagAndOutput) {
    // Starting from "left over" shows that output is always replaced, even on failure.
    std::string output = "left over";
    EXPECT_EQ(CDataEncryptEx().N_Decrypt(GetParam().text, GetParam().key, output),
              GetParam().success);
    EXPECT_EQ(output, GetParam().output);
}

// Untagged text passes through even without a key, and a bare tag decrypts to empty. A malformed
// body, a missing key or a short key each fail with empty output.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecryptCaseTest,
    testing::Values(
        DecryptCase{"UntaggedWithKey", "abc", kKey, true, "abc"},
        DecryptCase{"UntaggedWithoutKey", "abc", "", true, "abc"},
        DecryptCase{"BareTag", kTag, kKey, true, ""},
        DecryptCase{"BodyNotMultipleOfFour", kTag + "abcde", kKey, false, ""},
        DecryptCase{"BodyNotBase64", kTag + "ab!d", kKey, false, ""},
        DecryptCase{"TaggedWithoutKey", kTag + "AAAAAAAAAAAAAAAAAAAAAA==", "", false, ""},
        DecryptCase{"KeyTooShort", kTag + "AAAAAAAAAAAAAAAAAAAAAA==", "short", false, ""}),
    [](const testing::TestParamInfo<DecryptCase>& info) { return info.param.name; });

// Empty text succeeds with an empty result and no tag. A 15-byte key fails and empties output, and
// EncryptRaw returns an empty string for a short key.
TEST(DataEncryptExTest, EmptyTextAndShortKey) {
    const CDataEncryptEx cipher;
    std::string output = "left over";
    EXPECT_TRUE(cipher.N_Encrypt("", kKey, output));
    EXPECT_EQ(output, "");
    output = "left over";
    EXPECT_FALSE(cipher.N_Encrypt("text", "fifteen bytes!!", output));
    EXPECT_EQ(output, "");
    EXPECT_EQ(cipher.EncryptRaw("text", "short"), "");
}

// EncryptRaw adds no tag and no scrambling. Input shorter than a block is zero-filled, so "abc" is
// encrypted as "abc" followed by 13 zero bytes.
TEST(DataEncryptExTest, EncryptRawIsPlainAesUnderBase64) {
    // FIPS-197 C.1: one whole block needs no filling.
    std::string key;
    std::string plain;
    for (int i = 0; i < 16; ++i) {
        key += static_cast<char>(i);
        plain += static_cast<char>(i * 0x11);
    }
    std::string expected;
    for (const int byte : {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80,
                           0x70, 0xb4, 0xc5, 0x5a}) {
        expected += static_cast<char>(byte);
    }
    EXPECT_EQ(CDataEncryptEx().EncryptRaw(plain, key), CBase64().Encode(expected));

    std::string filled;
    ASSERT_TRUE(CAes128Ecb::Encrypt(kKey, std::string("abc") + std::string(13, '\0'), filled));
    EXPECT_EQ(CDataEncryptEx().EncryptRaw("abc", kKey), CBase64().Encode(filled));
}

// The size is 1 + 2n. With layout 1, character i sits at 2 + 2i and its filler at 1 + 2i; layout 2
// swaps them. For example, with layout 1 the filler is at offset 1 and 'T' at offset 2.
TEST(DataEncryptExTest, ScrambleInterleavesFillersOfOneToHundred) {
    const std::string text = "The quick brown fox";
    const std::string scrambled = CDataEncryptEx::Scramble(text);
    ASSERT_EQ(scrambled.size(), 1 + 2 * text.size());
    const int layout = scrambled[0];
    ASSERT_TRUE(layout == 1 || layout == 2) << layout;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t input = layout == 1 ? 2 + 2 * i : 1 + 2 * i;
        const size_t filler = layout == 1 ? 1 + 2 * i : 2 + 2 * i;
        EXPECT_EQ(scrambled[input], text[i]);
        EXPECT_GE(scrambled[filler], 1);
        EXPECT_LE(scrambled[filler], 100);
    }
    EXPECT_EQ(CDataEncryptEx::Unscramble(scrambled), text);
}

// Any layout byte other than 1 or 2, and empty input, give an empty string.
TEST(DataEncryptExTest, UnscrambleRefusesOtherLayouts) {
    EXPECT_EQ(CDataEncryptEx::Unscramble("\x03xaxb"), "");
    EXPECT_EQ(CDataEncryptEx::Unscramble(""), "");
}

// The derived key for fixed inputs is a fixed 32-character hex string. An empty account key fails
// and clears the output.
TEST(DataEncryptExTest, StringKeyIsMd5OfSha256AndContext) {
    std::string key;
    ASSERT_TRUE(CDataEncryptEx::DeriveStringKey("account-key-bytes", "bookmarks", key));
    EXPECT_EQ(key, "3ccebc9d325504f8fee89b7a806b2809");
    EXPECT_FALSE(CDataEncryptEx::DeriveStringKey("", "bookmarks", key));
    EXPECT_EQ(key, "");
}

// Changing either the context or the account gives a different key, and text encrypted under one
// key does not come back as the secret under the others.
TEST(DataEncryptExTest, DerivedKeyDecryptsOnlyItsOwnAccountAndContext) {
    const CDataEncryptEx cipher;
    std::string key;
    std::string otherContext;
    std::string otherAccount;
    ASSERT_TRUE(CDataEncryptEx::DeriveStringKey("account A", "passwords", key));
    ASSERT_TRUE(CDataEncryptEx::DeriveStringKey("account A", "favorites", otherContext));
    ASSERT_TRUE(CDataEncryptEx::DeriveStringKey("account B", "passwords", otherAccount));
    const std::string secret = "site password 1234";
    std::string tagged;
    ASSERT_TRUE(cipher.N_Encrypt(secret, key, tagged));

    std::string plain;
    ASSERT_TRUE(cipher.N_Decrypt(tagged, key, plain));
    EXPECT_EQ(plain, secret);
    for (const std::string& wrong : {otherContext, otherAccount}) {
        EXPECT_TRUE(cipher.N_Decrypt(tagged, wrong, plain)) << "the format carries no check";
        EXPECT_NE(plain, secret);
    }
}

}  // namespace
