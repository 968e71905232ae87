// MD5 and SHA-256 against the published test vectors.
#include <gtest/gtest.h>

#include <string>

#include "common/Digest.h"

namespace {

// The digest bytes are copied into a string because HexLower takes text, not the fixed-size array.
std::string HexOf(const CDigest::Sha256Bytes& digest) {
    return CDigest::HexLower(std::string(digest.begin(), digest.end()));
}

TEST(DigestTest, Md5MatchesRfc1321Vectors) {
    // The empty input checks that padding alone produces the right digest.
    EXPECT_EQ(CDigest::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CDigest::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CDigest::Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(DigestTest, Sha256MatchesFips180Vectors) {
    EXPECT_EQ(HexOf(CDigest::Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(HexOf(CDigest::Sha256("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(DigestTest, HexLowerWritesTwoDigitsPerByte) {
    // The explicit length 4 is needed because the literal starts with a zero byte. The bytes check
    // a leading zero nibble and lowercase letters for 0xa0 and 0xff.
    EXPECT_EQ(CDigest::HexLower(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}

}  // namespace
