// Reading the account answers: error numbers in their forms, the account of a login answer, the
// cookies of Set-Cookie headers, the cookie-check text and the head-shot answer.
#include <gtest/gtest.h>

#include <string>

#include "common/JsonRoot.h"
#include "tasks/AccountAnswers.h"
#include "tasks/AccountKeyDownloader.h"

namespace {

// A body that does not parse fails the current test without stopping it, and the returned root
// holds whatever AnalysisJsonRoot left in it.
Json::Value Parse(const std::string& body) {
    Json::Value root;
    EXPECT_TRUE(AnalysisJsonRoot(body, root)) << body;
    return root;
}

TEST(AccountAnswersTest, ErrnoIsANumberOrANumericStringElseZero) {
    // Strings are read up to the first non-digit ("50x" gives 50), while booleans, null and a
    // missing member give 0.
    const std::pair<const char*, int32_t> cases[] = {
        {R"({"errno":5009})", 5009},
        {R"({"errno":"5010"})", 5010},
        {R"({"errno":"-1"})", -1},
        {R"({"errno":"50x"})", 50},
        {R"({"errno":true})", 0},
        {R"({"errno":null})", 0},
        {R"({"other":1})", 0},
        {R"({"errno":5009.7})", 5009},
        {R"({"errno":-1.0})", -1},
        {R"({"errno":4294967297.0})", 1},
        {R"({"errno":1e300})", 0},
        // Beyond the signed 64-bit range, as an integer: its low 32 bits all the same.
        {R"({"errno":15101912594050682416})", -1385984464},
        {R"({"errno":-9223372036854775808})", 0},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(ReadErrno(Parse(body)), expected) << body;
    }
}

TEST(AccountAnswersTest, LoginAnswerGivesTheMessageOrTheAccount) {
    // A refusal returns the errno, 5009 here even though it was sent as a string, stores it in the
    // record, copies errmsg and leaves the zid empty.
    LoginTaskRecord refused;
    EXPECT_EQ(ReadLoginAnswer(Parse(R"({"errno":"5009","errmsg":"帐号或密码错误"})"), refused),
              5009);
    EXPECT_EQ(refused.loginInfo.errorCode, 5009);
    EXPECT_EQ(refused.loginInfo.errorMessage, u"帐号或密码错误");
    EXPECT_TRUE(refused.loginInfo.orbZid.empty());

    // A zid is read as a JSON number or string and kept as decimal text across the whole unsigned
    // and signed 64-bit ranges.
    const std::pair<const char*, std::u16string> zids[] = {
        {"7", u"7"},
        {"\"z8\"", u"z8"},
        {"18446744073709551615", u"18446744073709551615"},
        {"-9223372036854775808", u"-9223372036854775808"},
    };
    for (const auto& [zid, expected] : zids) {
        LoginTaskRecord accepted;
        const std::string body =
            std::string(R"({"errno":0,"user":{"zid":)") + zid +
            R"(,"username":"名字","loginemail":"a@b.c","head_pic":"http://h/p.png"}})";
        EXPECT_EQ(ReadLoginAnswer(Parse(body), accepted), 0);
        EXPECT_EQ(accepted.loginInfo.orbZid, expected);
        EXPECT_EQ(accepted.loginInfo.nickName, u"名字");
        EXPECT_EQ(accepted.loginInfo.email, u"a@b.c");
        EXPECT_EQ(accepted.headPictureUrl, u"http://h/p.png");
        EXPECT_TRUE(accepted.loginInfo.errorMessage.empty());
    }
}

TEST(AccountAnswersTest, CookiesComeFromEverySetCookieValue) {
    AccountCookies cookies;
    // Each call reads one Set-Cookie value: only name=value before the first ";" counts, and names
    // other than Q and T are ignored.
    cookies.TakeFrom("Q=q1; path=/");
    EXPECT_FALSE(cookies.Complete());
    cookies.TakeFrom("T=t1; path=/; HttpOnly");
    cookies.TakeFrom("other=1");
    ASSERT_TRUE(cookies.Complete());
    EXPECT_EQ(cookies.q, "q1");
    EXPECT_EQ(cookies.t, "t1");
    // QT joins both cookies with CRLF.
    EXPECT_EQ(cookies.QT(), u"Q=q1\r\nT=t1");
    // A later Q replaces the earlier one.
    cookies.TakeFrom("Q=q2");
    EXPECT_EQ(cookies.q, "q2");
}

TEST(AccountAnswersTest, CookieCheckTextGivesErrnoAndHeadUrl) {
    struct Case {
        const char* body;
        int32_t error;
        const char* headUrl;
    };
    // A missing or empty errno gives -1; head_url is optional and stays empty when absent.
    const Case cases[] = {
        {"errno=0&head_url=http://h/p.png", 0, "http://h/p.png"},
        {"errno=0&head_url=", 0, ""},
        {"errno=5016", 5016, ""},
        {"errno=", -1, ""},
        {"nothing", -1, ""},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        const CookieCheckAnswer answer = ReadCookieCheckAnswer(c.body);
        EXPECT_EQ(answer.error, c.error) << c.body;
        EXPECT_EQ(answer.headUrl, c.headUrl) << c.body;
    }
}

TEST(AccountAnswersTest, HeadShotAnswerGivesTheUrlOnlyWithoutError) {
    // The URL is returned only when errno is 0 and head_shot is present; a body that is not JSON
    // gives an empty string.
    EXPECT_EQ(ReadHeadShotAnswer(R"({"errno":0,"head_shot":"http://h/1.png"})"), u"http://h/1.png");
    EXPECT_EQ(ReadHeadShotAnswer(R"({"errno":5012,"head_shot":"http://h/1.png"})"), u"");
    EXPECT_EQ(ReadHeadShotAnswer(R"({"errno":0})"), u"");
    EXPECT_EQ(ReadHeadShotAnswer("not json"), u"");
}

TEST(AccountKeyTest, KeyTextDecodesOnlyInWholeGroupsOfTheAlphabet) {
    struct Case {
        const char* text;
        bool decodes;
        const char* key;
    };
    // Base64 text decodes only in whole four-character groups of valid characters, with "="
    // padding allowed only at the end; empty text fails, and a failed decode leaves Key empty.
    const Case cases[] = {
        {"QUJD", true, "ABC"}, {"QUI=", true, "AB"}, {"", false, ""},
        {"QUJ", false, ""},    {"QU*D", false, ""},  {"Q=JD", false, ""},
    };
    for (const Case& c : cases) {
        // A fresh downloader for each case, so no key is carried over from the case before.
        CAccountKeyDownloader downloader;
        EXPECT_EQ(downloader.Decode(c.text), c.decodes) << c.text;
        EXPECT_EQ(downloader.Key(), c.key) << c.text;
    }
}

}  // namespace
