// OpenUrl, its body and SetOption against a loopback server.
#include "common/HttpOpenUrl.h"

#include "common/CurlHandles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "HttpTestSupport.h"
#include "LoopbackServer.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

using namespace std::chrono_literals;
using nimbo::test::Answering;
using nimbo::test::HttpAnswer;
using nimbo::test::LoopbackConnection;
using nimbo::test::LoopbackServer;
using nimbo::test::ReadFileBytes;
using nimbo::test::TempDir;
using nimbo::test::TestSettings;
using nimbo::test::Watchdog;

namespace {

// The test URLs are UTF-8; OpenUrlRequest holds the wide form, and every other field keeps its
// default.
OpenUrlRequest Request(const std::string& url) {
    OpenUrlRequest request;
    request.url = nimbo::Utf8ToWide(url);
    return request;
}

}  // namespace

// preformatted pieces go into the body verbatim. params is a std::map, so its pairs come out
// sorted by name whatever order the case lists them in.
struct BodyCase {
    const char* name;
    std::vector<std::u16string> preformatted;
    std::map<std::u16string, std::u16string> params;
    std::string body;
};

std::ostream& operator<<(std::ostream& out, const BodyCase& body) {
    return out << body.name;
}

class OpenUrlBodyTest : public ::testing::TestWithParam<BodyCase> {};

// BuildOpenUrlBody joins all pieces with "&". Preformatted pieces come first and are not encoded;
// each param value is percent-encoded.
TEST_P(OpenUrlBodyTest, PreformattedFirstThenEncodedPairsByName) {
    OpenUrlRequest request;
    request.preformatted = GetParam().preformatted;
    request.params = GetParam().params;
    EXPECT_EQ(BuildOpenUrlBody(request), GetParam().body);
}

// PairsInNameOrder traces the ordering: a, m, qt, stamp, with "Q=1" encoded to "Q%3D1". In Both,
// "中 ~" becomes its three UTF-8 bytes, then %20 and %7E.
INSTANTIATE_TEST_SUITE_P(
    Bodies, OpenUrlBodyTest,
    ::testing::Values(
        BodyCase{"Nothing", {}, {}, ""},
        BodyCase{"PreformattedOnly", {u"Q=a b", u"T=c/d"}, {}, "Q=a b&T=c/d"},
        BodyCase{"PairsInNameOrder",
                 {},
                 {{u"stamp", u"1700000000"}, {u"a", u"thirdkey"}, {u"m", u"get"}, {u"qt", u"Q=1"}},
                 "a=thirdkey&m=get&qt=Q%3D1&stamp=1700000000"},
        BodyCase{"Both",
                 {u"Q=x&T=y"},
                 {{u"sign", u"中 ~"}, {u"a", u"common"}},
                 "Q=x&T=y&a=common&sign=%E4%B8%AD%20%7E"},
        BodyCase{"LongValueIsCut",
                 {},
                 {{u"v", std::u16string(1000, u'/')}},
                 "v=" +
                     [] {
                         // 1000 slashes would encode to 3000 characters. The expected value keeps
                         // 694 whole "%2F" units, 2082 characters, so the cut never splits a unit.
                         std::string cut;
                         for (int i = 0; i < 694; ++i) {
                             cut += "%2F";
                         }
                         return cut;
                     }()}),
    [](const auto& info) { return std::string(info.param.name); });

// The captured request must match byte for byte. That means HTTP/1.0, a Host with the port, the
// agent, the form content type and the length, with no other headers.
TEST(OpenUrlTest, PostsTheFormWithOnlyItsHeaders) {
    Watchdog watchdog(20s, "open url request");
    LoopbackServer server(Answering(HttpAnswer(200, "{}")));
    OpenUrlRequest request = Request(server.Url("/intf.php"));
    request.preformatted = {u"Q=1&T=2"};
    request.params = {{u"m", u"stamp"}, {u"a", u"common"}};
    EXPECT_TRUE(OpenUrl(request, TestSettings()));
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string body = "Q=1&T=2&a=common&m=stamp";
    EXPECT_EQ(server.Requests()[0],
              "POST /intf.php HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\nUser-Agent: " + kOpenUrlAgent +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The header names are upper-cased and X-Other is dropped. The stale entry placed beforehand must
// be gone, so the map is cleared before answer headers are stored.
TEST(OpenUrlTest, KeepsTheBodyAndTheTwoAnswerHeaders) {
    Watchdog watchdog(20s, "open url answer");
    LoopbackServer server(Answering(HttpAnswer(
        200, "{\"stamp\":\"1\"}", "API-RESULT: 1\r\napi-verify: 0cc175b9\r\nX-Other: z\r\n")));
    OpenUrlRequest request = Request(server.Url("/intf.php"));
    request.responseHeaders.emplace(u"stale", u"x");
    EXPECT_TRUE(OpenUrl(request, TestSettings()));
    EXPECT_EQ(request.responseBody, "{\"stamp\":\"1\"}");
    const std::map<std::u16string, std::u16string> headers = {{u"API-RESULT", u"1"},
                                                              {u"API-VERIFY", u"0cc175b9"}};
    EXPECT_EQ(request.responseHeaders, headers);
}

// A request with no URL fails at once.
TEST(OpenUrlTest, EmptyUrlDoesNothing) {
    OpenUrlRequest request;
    EXPECT_FALSE(OpenUrl(request, TestSettings()));
}

class OpenUrlFailureTest : public ::testing::Test {
protected:
    void EnableDiagLog(int level) { m_diagLog.Enable(level); }
    std::string DiagLines() const { return m_diagLog.Lines(); }

    // DiagLogFolder points the application-data folder at a temporary directory. Enable must run
    // before the call whose lines a test reads.
    nimbo::test::DiagLogFolder m_diagLog;
};

TEST_F(OpenUrlFailureTest, StatusOtherThan200IsLogged) {
    Watchdog watchdog(20s, "open url 404");
    EnableDiagLog(2);
    // A 404 makes OpenUrl return false and leaves the body empty, even though the server sent
    // "no".
    LoopbackServer server(Answering(HttpAnswer(404, "no")));
    OpenUrlRequest request = Request(server.Url("/intf.php"));
    EXPECT_FALSE(OpenUrl(request, TestSettings()));
    EXPECT_TRUE(request.responseBody.empty());
    EXPECT_NE(DiagLines().find("]HttpQueryInfo失败：url(" + server.Url("/intf.php") + ")！\t"),
              std::string::npos)
        << DiagLines();
}

TEST_F(OpenUrlFailureTest, FailedSendIsLoggedWithTheSystemError) {
    Watchdog watchdog(20s, "open url refused");
    EnableDiagLog(2);
    std::string url;
    {
        LoopbackServer gone([](LoopbackConnection&) {});
        url = gone.Url("/intf.php");
    }
    OpenUrlRequest request = Request(url);
    EXPECT_FALSE(OpenUrl(request, TestSettings()));
    EXPECT_NE(DiagLines().find("]OpenUrl失败：url(" + url + ")，lasterror(12029)！\t"),
              std::string::npos)
        << DiagLines();
}

TEST_F(OpenUrlFailureTest, BodyCutShortFails) {
    Watchdog watchdog(20s, "open url short body");
    EnableDiagLog(2);
    LoopbackServer server(
        Answering("HTTP/1.0 200 OK\r\nContent-Length: 10\r\nAPI-RESULT: 1\r\n\r\nabc"));
    OpenUrlRequest request = Request(server.Url("/intf.php"));
    EXPECT_FALSE(OpenUrl(request, TestSettings()));
    EXPECT_TRUE(request.responseBody.empty());
}

TEST_F(OpenUrlFailureTest, SetOptionLogsEachTimeOutAtLevelFive) {
    EnableDiagLog(5);
    CurlEasyPtr handle = MakeCurlEasy();
    // SetOption succeeds on a real handle and returns false on a null one.
    EXPECT_TRUE(SetOption(handle.get(), 20000));
    EXPECT_FALSE(SetOption(nullptr, 20000));
    const std::string lines = DiagLines();
    size_t at = 0;
    for (const char* text :
         {"SetOption send timeout is 20000 OK", "SetOption recv timeout is 20000 OK",
          "SetOption connect timeout is 20000 OK", "SetOption connect retry numbers is 1 OK"}) {
        // Each search starts where the previous line was found, which enforces the order of the
        // four lines, not just their presence.
        at = lines.find(std::string("]") + text + "\t", at);
        EXPECT_NE(at, std::string::npos) << text << " in order in\n" << lines;
    }
}
