// The account server's reading of signed queries: decoding and the signature over sorted pieces.
#include <gtest/gtest.h>

#include "PasswordHash.h"
#include "SignedQuery.h"

namespace {

constexpr const char* kKey = "5d1f0a3c9e";

TEST(SignedQuery, SignsTheSortedDecodedPiecesFollowedByTheKey) {
    struct Case {
        const char* rawQuery;
        const char* signedText;
    };
    const Case cases[] = {
        {"method=X&b=2&a=1", "a=1b=2method=X"},
        // A query that begins with "&" has an empty first piece, which adds nothing.
        {"&from=nimbo&v=HTTP/1.0", "from=nimbov=HTTP/1.0"},
        // "+" and "@" arrive unescaped and are signed as they are; a blank arrives as "%20".
        {"username=a+b@c d&x=1", "username=a+b@c dx=1"},
        {"username=a+b@c%20d&x=1", "username=a+b@c dx=1"},
        // A shorter piece that begins a longer one sorts first.
        {"ab=1&a=1", "a=1ab=1"},
        {"username=%E4%B8%AD", "username=\xE4\xB8\xAD"},
        // An "&" in a value is signed as the client split it, at the "&".
        {"username=a%26b@c.d&x=1", "b@c.dusername=ax=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orb::SignedQuery(c.rawQuery).Signature(kKey),
                  orb::PasswordHasher::Md5Hex(std::string(c.signedText) + kKey))
            << c.rawQuery;
    }
}

TEST(SignedQuery, AcceptsOnlyTheMatchingSig) {
    const std::string good = orb::PasswordHasher::Md5Hex(std::string("a=1b=2method=X") + kKey);
    EXPECT_TRUE(orb::SignedQuery("method=X&b=2&sig=" + good + "&a=1").SignatureValid(kKey));
    EXPECT_FALSE(orb::SignedQuery("method=X&b=3&a=1&sig=" + good).SignatureValid(kKey));
    EXPECT_FALSE(orb::SignedQuery("method=X&b=2&a=1&sig=" + good).SignatureValid("0000000000"));
    EXPECT_FALSE(orb::SignedQuery("method=X&b=2&a=1").SignatureValid(kKey));
}

TEST(SignedQuery, DecodesValues) {
    const orb::SignedQuery query("a=%41%2b&b=% A&c=%zz&d=&vt=-12");
    EXPECT_EQ(query.Value("a"), "A+");
    EXPECT_EQ(query.Value("b"), "\n");
    EXPECT_EQ(query.Value("c"), "%zz");
    EXPECT_TRUE(query.Has("d"));
    EXPECT_EQ(query.Value("d"), "");
    EXPECT_EQ(query.Value("vt"), "-12");
    EXPECT_FALSE(query.Has("e"));
    EXPECT_FALSE(query.Has("v"));
}

}  // namespace
