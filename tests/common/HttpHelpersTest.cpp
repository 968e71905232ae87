// The engine's text helpers: percent-encoding, reading a URL, reading a JSON answer.
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "common/HttpUrl.h"
#include "common/JsonRoot.h"
#include "common/UrlEncode.h"

using nimbo::test::DailyLogWatch;

// bytes is a std::string, so it can hold the zero byte of the ZeroAndHighBytes case.
struct EncodeCase {
    const char* name;
    std::string bytes;
    std::string encoded;
};

// Printing only the name keeps gtest's failure output readable instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& out, const EncodeCase& encode) {
    return out << encode.name;
}

class UrlEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, KeepsLettersAndDigitsOnly) {
    const EncodeCase& encode = GetParam();
    // 64 characters is enough for the longest case, "%2D%2E%5F%7E" (12 characters plus the
    // terminator). The return value is the encoded length without the terminator.
    char output[64];
    EXPECT_EQ(UrlEncode(encode.bytes.data(), static_cast<int>(encode.bytes.size()), output, 64),
              static_cast<int>(encode.encoded.size()));
    EXPECT_EQ(std::string(output), encode.encoded);
    EXPECT_EQ(UrlEncode(encode.bytes, 63), encode.encoded);
}

// Only ASCII letters and digits pass through. Even "-._~" is escaped, hex digits are uppercase,
// and each byte of a multi-byte UTF-8 character is escaped on its own.
INSTANTIATE_TEST_SUITE_P(Bytes, UrlEncodeTest,
                         ::testing::Values(EncodeCase{"Plain", "aZ09", "aZ09"},
                                           EncodeCase{"BlankAndTilde", "a b~", "a%20b%7E"},
                                           EncodeCase{"UnreservedToo", "-._~", "%2D%2E%5F%7E"},
                                           EncodeCase{"Utf8Chinese", "\xE4\xB8\xAD", "%E4%B8%AD"},
                                           EncodeCase{"ZeroAndHighBytes",
                                                      std::string("\x00\xff", 2), "%00%FF"},
                                           EncodeCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same cases read backwards: every encoded form, including the empty one, decodes to the
// original bytes.
TEST_P(UrlEncodeTest, DecodesBackToTheBytes) {
    EXPECT_EQ(UrlDecode(GetParam().encoded), GetParam().bytes);
}

TEST(UrlDecodeTest, KeepsAPercentSignWithoutTwoDigits) {
    // Lowercase hex is accepted ("%3d" gives "="). A lone "%", or one with a single digit, stays
    // literal. "%zz" is kept as it is while the following "%41" still decodes.
    EXPECT_EQ(UrlDecode("zid%3d7%26T=%"), "zid=7&T=%");
    EXPECT_EQ(UrlDecode("100%"), "100%");
    EXPECT_EQ(UrlDecode("%4"), "%4");
    EXPECT_EQ(UrlDecode("%zz%41"), "%zzA");
}

// The capacity counts the terminator; an encoding that does not fit returns 0 and keeps the
// whole units that did.
TEST(UrlEncodeLimitTest, StopsBeforeTheFirstUnitThatDoesNotFit) {
    char output[8];
    // Worked example: "ab c" encodes to 6 characters plus the terminator, 7, which fits in 8.
    EXPECT_EQ(UrlEncode("ab c", 4, output, 8), 6);
    EXPECT_STREQ(output, "ab%20c");
    // "abc" takes 3 characters, and "%20" would need 3 more plus the terminator, 7 in all, more
    // than 6. So it returns 0 and keeps "abc".
    EXPECT_EQ(UrlEncode("abc d", 5, output, 6), 0);
    EXPECT_STREQ(output, "abc");
    EXPECT_EQ(UrlEncode("abcdefg", 7, output, 8), 7);
    // Seven letters plus the terminator exactly fill 8, so an eighth letter does not fit and only
    // the first seven are kept.
    EXPECT_EQ(UrlEncode("abcdefgh", 8, output, 8), 0);
    EXPECT_STREQ(output, "abcdefg");
}

struct UrlCase {
    const char* name;
    std::string url;
    // When parses is false, the remaining fields are not compared.
    bool parses;
    std::string scheme;
    std::string host;
    int port;
    std::string path;
};

std::ostream& operator<<(std::ostream& out, const UrlCase& url) {
    return out << url.name;
}

class HttpUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(HttpUrlTest, SplitsAsGivenOrWithHttpInFront) {
    const UrlCase& expected = GetParam();
    HttpUrl url;
    // An ASSERT, so a URL that parses when it should not, or fails when it should parse, skips the
    // field checks.
    ASSERT_EQ(HttpUrl::SplitOrHttp(expected.url, url), expected.parses);
    if (expected.parses) {
        EXPECT_EQ(url.scheme, expected.scheme);
        EXPECT_EQ(url.host, expected.host);
        EXPECT_EQ(url.port, expected.port);
        EXPECT_EQ(url.pathAndQuery, expected.path);
    }
}

// With no scheme, "http" is assumed. The port defaults to 80 for http and 443 for https, and a
// missing path becomes "/". In LongestPath the path field, with its slash, is 2084 characters and
// is accepted; one character more is rejected.
INSTANTIATE_TEST_SUITE_P(
    Urls, HttpUrlTest,
    ::testing::Values(
        UrlCase{"NoSchemeIsHttpOnPort80", "sync.example.com/a/b?c=1", true, "http",
                "sync.example.com", 80, "/a/b?c=1"},
        UrlCase{"NoSchemeWithPort", "127.0.0.1:8080/x", true, "http", "127.0.0.1", 8080, "/x"},
        UrlCase{"HttpsDefaultPort", "https://h.example/x", true, "https", "h.example", 443, "/x"},
        UrlCase{"OwnPort", "http://h.example:81", true, "http", "h.example", 81, "/"},
        UrlCase{"Blank", "http://exa mple.com/", false, "", "", 0, ""},
        UrlCase{"HostTooLong", "http://" + std::string(261, 'h') + "/", false, "", "", 0, ""},
        UrlCase{"PathTooLong", "http://h/" + std::string(2084, 'p'), false, "", "", 0, ""},
        UrlCase{"LongestPath", "http://h/" + std::string(2083, 'p'), true, "http", "h", 80,
                "/" + std::string(2083, 'p')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpUrlTest, SecureKeepsANamedPort) {
    HttpUrl named;
    ASSERT_TRUE(HttpUrl::Split("http://h:8443/x", named));
    // MakeSecure switches the scheme. A port named in the URL stays in Text(), while a default
    // port becomes 443 and is left out of the text.
    named.MakeSecure();
    EXPECT_EQ(named.Text(), "https://h:8443/x");
    HttpUrl unnamed;
    ASSERT_TRUE(HttpUrl::Split("http://h/x", unnamed));
    unnamed.MakeSecure();
    EXPECT_EQ(unnamed.Text(), "https://h/x");
    EXPECT_EQ(unnamed.port, 443);
}

TEST(AnalysisJsonRootTest, ReadsOneObject) {
    Json::Value root;
    // A single object parses and its nested fields can be read.
    ASSERT_TRUE(AnalysisJsonRoot(R"({"errno":0,"user":{"zid":"7"}})", root));
    EXPECT_EQ(root["user"]["zid"].asString(), "7");
}

struct JsonCase {
    const char* name;
    std::string body;
};

std::ostream& operator<<(std::ostream& out, const JsonCase& json) {
    return out << json.name;
}

class AnalysisJsonRootFailureTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(AnalysisJsonRootFailureTest, FailsAndLogsTheLength) {
    DailyLogWatch log;
    // root starts as 7, so the equality check proves that a failed parse leaves the caller's value
    // untouched.
    Json::Value root(7);
    EXPECT_FALSE(AnalysisJsonRoot(GetParam().body, root));
    EXPECT_EQ(root, Json::Value(7));
    EXPECT_NE(log.NewLines().find(
                  ":AnalysisJsonRoot ERR:" + std::to_string(GetParam().body.size()) + "\r\n"),
              std::string::npos);
}

// The top level must be one whole object. An array, text after the object, and a cut-off body all
// fail like empty or non-JSON input.
INSTANTIATE_TEST_SUITE_P(Bodies, AnalysisJsonRootFailureTest,
                         ::testing::Values(JsonCase{"Empty", ""}, JsonCase{"NotJson", "errno=0"},
                                           JsonCase{"Array", "[1,2]"},
                                           JsonCase{"TrailingJunk", "{\"a\":1} x"},
                                           JsonCase{"Cut", "{\"a\":"}),
                         [](const auto& info) { return std::string(info.param.name); });
