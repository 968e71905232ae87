// The session cookies' form: what the server writes, and what it takes back in the forms a client
// sends them (as written, or decoded once by a form body or an unescaped QT text).
#include <gtest/gtest.h>

#include "SessionCookies.h"
#include "SignedQuery.h"

namespace {

using orb::SessionCookies;
using orb::SignedQuery;

TEST(SessionCookies, AUserNameWithListCharactersSurvivesBothFormsOfEachCookie) {
    const SessionCookies::Fields fields{42, "a&b=c%d@example.test", "00ff", "0"};
    const std::string q = SessionCookies::MakeQ(fields);
    const std::string t = SessionCookies::MakeT(fields);
    EXPECT_EQ(q, "zid%3D42%26u%3Da%2526b%253Dc%2525d%2540example.test%26s%3D00ff");
    EXPECT_EQ(t, q + "%26a%3D0");
    for (const std::string& sent : {t, SignedQuery::PercentDecode(t)}) {
        const auto parsed = SessionCookies::ParseT(sent);
        ASSERT_TRUE(parsed) << sent;
        EXPECT_EQ(parsed->zid, 42);
        EXPECT_EQ(parsed->userName, fields.userName);
        EXPECT_EQ(parsed->secret, "00ff");
        EXPECT_EQ(SessionCookies::MakeT(*parsed), t) << "echoed as it came";
    }
    EXPECT_TRUE(SessionCookies::ParseQ(SignedQuery::PercentDecode(q)));
}

TEST(SessionCookies, ValuesOutsideTheFormAreRefused) {
    const char* refused[] = {
        "",
        "opaque-token",
        "zid%3D42%26u%3Dx%26s%3D00ff",                     // a Q where a T is expected
        "zid%3D42%26u%3Dx%26s%3D00ff%26a%3D2",             // a flag other than 0 and 1
        "zid%3D4x%26u%3Dx%26s%3D00ff%26a%3D0",             // a zid that is not a number
        "zid%3D42%26u%3Dx%26s%3D00FG%26a%3D0",             // a secret that is not hexadecimal
        "zid%3D42%26zid%3D43%26u%3Dx%26s%3D00ff%26a%3D0",  // a name twice
        "zid%3D42%26u%3Dx%26s%3D00ff%26a%3D0%26b%3D1",     // a name of no cookie
    };
    for (const char* value : refused) {
        EXPECT_FALSE(SessionCookies::ParseT(value)) << value;
    }
}

}  // namespace
