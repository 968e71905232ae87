// AES-128-ECB against the FIPS-197 known answers.
#include "Security/Aes128Ecb.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns pairs of hex digits into bytes. A trailing odd digit is dropped, so "abc" gives one byte,
// 0xab.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

class Aes128EcbKnownAnswerTest : public testing::TestWithParam<KnownAnswer> {};

// Each vector is checked both ways with the same out string, which Decrypt overwrites.
TEST_P(Aes128EcbKnownAnswerTest, EncryptsAndDecryptsTheFipsVector) {
    const std::string key = Bytes(GetParam().key);
    std::string out;
    ASSERT_TRUE(CAes128Ecb::Encrypt(key, Bytes(GetParam().plain), out));
    EXPECT_EQ(out, Bytes(GetParam().cipher));
    ASSERT_TRUE(CAes128Ecb::Decrypt(key, Bytes(GetParam().cipher), out));
    EXPECT_EQ(out, Bytes(GetParam().plain));
}

INSTANTIATE_TEST_SUITE_P(
    Fips197, Aes128EcbKnownAnswerTest,
    testing::Values(
        // Appendix B
        KnownAnswer{"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
                    "3925841d02dc09fbdc118597196a0b32"},
        // Appendix C.1
        KnownAnswer{"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
                    "69c4e0d86a7b0430d8cdb78070b4c55a"}));

// Equal plaintext blocks give equal cipher blocks, key bytes past 16 are ignored, and the trailing
// 7-byte part adds no output: 32 bytes in, 32 out.
TEST(Aes128EcbTest, EveryBlockIsEncryptedByItselfAndOnlyTheFirst16KeyBytesCount) {
    const std::string key = Bytes("000102030405060708090a0b0c0d0e0f");
    const std::string block = Bytes("00112233445566778899aabbccddeeff");
    std::string out;
    ASSERT_TRUE(CAes128Ecb::Encrypt(key + "ignored tail", block + block + "partial", out));
    const std::string expected = Bytes("69c4e0d86a7b0430d8cdb78070b4c55a");
    EXPECT_EQ(out, expected + expected);
}

// A key under 16 bytes fails and empties out, even when out held text before.
TEST(Aes128EcbTest, ShortKeyFails) {
    std::string out = "left over";
    EXPECT_FALSE(CAes128Ecb::Encrypt("fifteen bytes!!", std::string(16, 'a'), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(CAes128Ecb::Decrypt("", std::string(16, 'a'), out));
}

}  // namespace
