// The notice board: its signed request as the notice server receives it, and the reader of its
// answer over well-formed, malformed and oversized answers.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "TaskTestSupport.h"
#include "Watchdog.h"
#include "support/UnixTime.h"
#include "ucenter/NoticeBoard.h"

namespace {

using nimbo::test::HttpAnswer;
using nimbo::test::LoopbackConnection;
using nimbo::test::LoopbackServer;
using nimbo::test::RequestTarget;
using Notices = std::map<int, std::u16string>;

// Reduces a server state to number and text, and checks that every notice's mark is 0.
Notices NoticesOf(const CDataCacheInfo::ServerState& state) {
    Notices notices;
    for (const auto& [number, notice] : state.notices) {
        EXPECT_EQ(notice.mark, 0) << number;
        notices[number] = notice.text;
    }
    return notices;
}

// A JSON object of exactly size bytes: a favourites notice and a member no category has, which
// fills it up.
std::string ObjectOfSize(size_t size) {
    // The head is 24 bytes and the tail 2, so size must be at least 26; the padding member belongs
    // to no category.
    const std::string head = R"({"favorites":"x","pad":")";
    const std::string tail = R"("})";
    return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

TEST(NoticeBoardTest, TheAnswerReaderTakesStringNoticesOfKnownCategoriesOnly) {
    struct Case {
        const char* name;
        int code;
        std::string body;
        int noAnswer;
        Notices notices;
    };
    // Known keys map to numbers: favorites 2, options 100, passwords 5, reminders 4, speeddial 1,
    // history 3. Any status other than 200, an empty body or 1000 bytes or more gives noAnswer 1,
    // while a 200 with broken or non-object JSON gives noAnswer 0 and no notices.
    const Case cases[] = {
        {"two categories among others",
         200,
         R"({"news":"skip","favorites":"服务维护中","count":3,"options":"ok","history":7})",
         0,
         {{2, u"服务维护中"}, {100, u"ok"}}},
        {"every category by its key",
         200,
         R"({"passwords":"p","reminders":"r","speeddial":"s","history":"h"})",
         0,
         {{5, u"p"}, {4, u"r"}, {1, u"s"}, {3, u"h"}}},
        {"keys compare exactly", 200, R"({"Favorites":"a","favorites ":"b"})", 0, {}},
        {"values that are not strings",
         200,
         R"({"favorites":{"text":"a"},"options":["b"],"passwords":null,"reminders":true})",
         0,
         {}},
        {"an empty string is a notice", 200, R"({"favorites":""})", 0, {{2, u""}}},
        {"999 bytes are read", 200, ObjectOfSize(999), 0, {{2, u"x"}}},
        {"1000 bytes are not", 200, ObjectOfSize(1000), 1, {}},
        {"an empty body", 200, "", 1, {}},
        {"status 503", 503, R"({"favorites":"a"})", 1, {}},
        {"status 404", 404, "", 1, {}},
        {"send failure", 0, "", 1, {}},
        {"engine failure", -4, "", 1, {}},
        {"an array", 200, R"(["favorites","a"])", 0, {}},
        {"a bare string", 200, R"("favorites")", 0, {}},
        {"not JSON", 200, "favorites=a\r\n", 0, {}},
        {"cut short", 200, R"({"favorites":"a)", 0, {}},
        {"junk after the object", 200, R"({"favorites":"a"} x)", 0, {}},
        // The reader stops at a zero byte, as a reader of the answer as text would.
        {"a zero byte after the object",
         200,
         std::string("{\"favorites\":\"a\"}\0x", 19),
         0,
         {{2, u"a"}}},
        {"deep nesting", 200, std::string(499, '[') + std::string(499, ']'), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDataCacheInfo::ServerState state = CNoticeBoard::AnalysisNoticeServerReturn(
            c.code, c.body.empty() ? nullptr : c.body.data(), static_cast<int>(c.body.size()));
        EXPECT_EQ(state.noAnswer, c.noAnswer);
        EXPECT_EQ(NoticesOf(state), c.notices);
        // No case ever fills text1 or text2.
        EXPECT_TRUE(state.text1.empty() && state.text2.empty());
    }
}

TEST(NoticeBoardTest, TheSignatureCoversTheTimeAndTheSigningKey) {
    // MD5 of "nimbo" "1700000000" "8c3e5a71f09b4d26a1e7c5b3d9f20486", computed elsewhere.
    EXPECT_EQ(CNoticeBoard::MakeSign(1700000000, "8c3e5a71f09b4d26a1e7c5b3d9f20486"),
              "4d434de37756c1a7c999d33ac9d14b4a");
    // One second later gives a different sign, so the time is part of what is signed.
    EXPECT_NE(CNoticeBoard::MakeSign(1700000001, "8c3e5a71f09b4d26a1e7c5b3d9f20486"),
              "4d434de37756c1a7c999d33ac9d14b4a");
}

TEST(NoticeBoardTest, ARequestAsksTheConfiguredServerAndReadsItsAnswer) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "notice request");
    tasks_test::ConfiguredFolder folder;
    // Answers every request on a connection with status 200 and one passwords notice.
    LoopbackServer server([](LoopbackConnection& connection) {
        std::string request;
        while (connection.ReadRequest(request)) {
            connection.Send(HttpAnswer(200, R"({"passwords":"稍后再试"})"));
        }
    });
    const std::string key = "0123456789abcdef0123456789abcdef";
    // Points NoticeServer at the loopback server under /notice and configures the signing key.
    folder.Configure("[Servers]\nNoticeServer=" + server.Url("/notice") +
                     "\n[Keys]\nNoticeSigningKey=" + key + "\n");
    // The times taken before and after the request bound the time the request carries.
    const long long before = CUnixTime::Now();
    const std::unique_ptr<CDataCacheInfo::ServerState> state = CNoticeBoard::Request();
    const long long after = CUnixTime::Now();
    EXPECT_EQ(state->noAnswer, 0);
    EXPECT_EQ(NoticesOf(*state), (Notices{{5, u"稍后再试"}}));

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("GET ", 0), 0u) << request;
    const std::string target = RequestTarget(request);
    // The request must start with this target; appcode is sent empty.
    const std::string prefix = "/notice/index.php?from=nimbo&appcode=&time=";
    ASSERT_EQ(target.rfind(prefix, 0), 0u) << target;
    const size_t sign = target.find("&sign=");
    ASSERT_NE(sign, std::string::npos) << target;
    // The time is the text between the prefix and "&sign="; it must lie between the times taken
    // before and after the request.
    const long long time = std::stoll(target.substr(prefix.size(), sign - prefix.size()));
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    // The sign is the last member, taken after the 6 characters of "&sign=", and must equal
    // MakeSign over the sent time and the key.
    EXPECT_EQ(target.substr(sign + 6), CNoticeBoard::MakeSign(time, key));
}

TEST(NoticeBoardTest, AnUnreachableServerIsNoAnswer) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "unreachable notice server");
    tasks_test::ConfiguredFolder folder;
    std::string url;
    {
        // The server object is destroyed when the block ends, and the test expects its address to
        // be unreachable afterwards.
        LoopbackServer gone([](LoopbackConnection&) {});
        url = gone.Url("");
    }
    // No signing key is configured here.
    folder.Configure("[Servers]\nNoticeServer=" + url + "\n");
    const std::unique_ptr<CDataCacheInfo::ServerState> state = CNoticeBoard::Request();
    // Request still returns a state, with noAnswer set and no notices.
    EXPECT_EQ(state->noAnswer, 1);
    EXPECT_TRUE(state->notices.empty());
}

}  // namespace
