// The transfer objects against a loopback server that stages each peer behaviour: the exact
// request bytes, every result code of both classes, the size limit, the Content-Length rule,
// time-outs, captured headers, the proxy probe and its single retry.
#include "common/HttpTransferEx.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <regex>
#include <thread>

#include "HttpTestSupport.h"
#include "LoopbackServer.h"
#include "Watchdog.h"
#include "common/HttpExpTransferEx.h"

using namespace std::chrono_literals;
using nimbo::test::Answering;
using nimbo::test::CallbackRecord;
using nimbo::test::DailyLogWatch;
using nimbo::test::HttpAnswer;
using nimbo::test::LoopbackConnection;
using nimbo::test::LoopbackServer;
using nimbo::test::RecordExpTransfer;
using nimbo::test::RecordTransfer;
using nimbo::test::RequestTarget;
using nimbo::test::TestSettings;
using nimbo::test::Watchdog;

// libcurl allocations a test can make fail, as when memory runs out: these definitions stand in
// front of libcurl's own for the engine linked into this program.
namespace {
// When set, the curl_easy_init override below returns null instead of a handle; the NoHandle setup
// case raises it around its two runs.
std::atomic<bool> g_failEasyInit{false};
// When set, the curl_slist_append override returns null and leaves the list it was given
// untouched; the NoRequest setup case raises it.
std::atomic<bool> g_failHeaderList{false};
}  // namespace

// The next definition in link order is looked up once through dlsym(RTLD_NEXT) into a
// function-local static, so later calls only test the flag and forward.
extern "C" CURL* curl_easy_init() {
    static const auto real = reinterpret_cast<CURL* (*)()>(dlsym(RTLD_NEXT, "curl_easy_init"));
    return g_failEasyInit ? nullptr : real();
}

// Same pattern as curl_easy_init: the real function is found once and skipped entirely while the
// flag is set.
extern "C" curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    static const auto real = reinterpret_cast<curl_slist* (*)(curl_slist*, const char*)>(
        dlsym(RTLD_NEXT, "curl_slist_append"));
    return g_failHeaderList ? nullptr : real(list, text);
}

namespace {

// The Content-Type boundary is 27 dashes plus the token; each delimiter line in the body carries
// 29, the two dashes multipart adds in front of the boundary.
const std::string kDashes27(27, '-');
const std::string kDashes29(29, '-');
// The exact User-Agent value ExpectedHead expects in every request.
constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// Widens byte by byte, one char16_t per char, so it is only right for ASCII text such as the
// loopback URLs used here.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The boundary token of a request's Content-Type, and the Unix time it carries.
struct Boundary {
    // The part after the 27 dashes: "7d", four hex digits, then eight hex digits, e.g.
    // "7d0000000003e8".
    std::string token;
    // The last eight hex digits read as base 16: for "7d0000000003e8" that is 0x3e8 = 1000; zero
    // when no boundary was found.
    unsigned long time = 0;
};

// Group 1 of the pattern is the whole token and group 2 its last eight digits; with no match the
// empty Boundary comes back, which callers catch by asserting a non-empty token.
Boundary BoundaryOf(const std::string& request) {
    static const std::regex contentType(
        "\r\nContent-Type: multipart/form-data; boundary=-{27}(7d[0-9a-f]{4}([0-9a-f]{8}))\r\n");
    std::smatch match;
    if (!std::regex_search(request, match, contentType)) {
        return {};
    }
    return {match[1], std::stoul(match[2], nullptr, 16)};
}

// The fixed header lines in the order the transfer writes them, ending right after the
// Content-Type line; callers append Content-Length and/or the blank line themselves.
std::string ExpectedHead(const std::string& requestLine, uint16_t port, const std::string& token) {
    return requestLine + "\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAccept: */*\r\nUser-Agent: " + kAgent +
           "\r\nContent-Type: multipart/form-data; boundary=" + kDashes27 + token + "\r\n";
}

// What one run leaves: the callback's record and the value HttpThreadProc returned.
struct RunResult {
    CallbackRecord record;
    int returned = 0;
};

// The optional prepare step runs after the settings and before HttpThreadProc, which runs
// synchronously on the calling thread; the callback writes into result.record during that call,
// and the transfer object is destroyed on return.
RunResult RunTransfer(const std::string& url, const HttpSettings& settings,
                      const std::function<void(CHttpTransferEx&)>& prepare = {}) {
    RunResult result;
    auto transfer = CHttpTransferEx::Create(Wide(url).c_str(), RecordTransfer, &result.record);
    transfer->SetSettings(settings);
    if (prepare) {
        prepare(*transfer);
    }
    result.returned = CHttpTransferEx::HttpThreadProc(transfer.get());
    return result;
}

// Same as RunTransfer for the other class, without a prepare step.
RunResult RunExpTransfer(const std::string& url, const HttpSettings& settings) {
    RunResult result;
    auto transfer =
        CHttpExpTransferEx::Create(Wide(url).c_str(), RecordExpTransfer, &result.record);
    transfer->SetSettings(settings);
    result.returned = CHttpExpTransferEx::HttpThreadProc(transfer.get());
    return result;
}

// A port nothing listens on: one a server had until it stopped.
uint16_t ClosedPort() {
    // The server binds a port and is destroyed on return, so nothing listens on the port handed
    // back.
    LoopbackServer server([](LoopbackConnection&) {});
    return server.Port();
}

}  // namespace

// Compares the whole request byte for byte: request line, fixed headers, Content-Length, then the
// field part, the file part and the closing delimiter.
TEST(HttpTransferRequestTest, MultipartPostIsSentByteForByte) {
    Watchdog watchdog(20s, "multipart post");
    LoopbackServer server(Answering(HttpAnswer(200, "ok")));
    // The length 7 is needed because the literal starts with a NUL byte; it also holds 0xff, CRLF
    // and dashes, so the check shows file bytes are copied unchanged.
    const std::string file("\x00\x01\xff\r\n--", 7);
    // before and after bracket the run, so the time inside the boundary token must have been taken
    // while it ran.
    const unsigned long before = static_cast<unsigned long>(std::time(nullptr));
    CallbackRecord record;
    auto transfer = CHttpTransferEx::Create(Wide(server.Url("/upload.php?m=1")).c_str(),
                                            RecordTransfer, &record);
    transfer->SetSettings(TestSettings());
    transfer->AddFormField(u"data", u"abc");
    transfer->AddFormFile(u"file", file.data(), static_cast<int>(file.size()));
    EXPECT_EQ(CHttpTransferEx::HttpThreadProc(transfer.get()), 0);
    const unsigned long after = static_cast<unsigned long>(std::time(nullptr));

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    const Boundary boundary = BoundaryOf(request);
    ASSERT_FALSE(boundary.token.empty()) << request;
    EXPECT_GE(boundary.time, before);
    EXPECT_LE(boundary.time, after);
    const std::string& token = boundary.token;
    // Each part opens with 29 dashes and the token; the file part always gets the filename
    // upload.dat and type application/octet-stream, and the last delimiter ends with "--".
    const std::string body = kDashes29 + token +
                             "\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\nabc\r\n" +
                             kDashes29 + token +
                             "\r\nContent-Disposition: form-data; name=\"file\"; "
                             "filename=\"upload.dat\"\r\nContent-Type: application/octet-stream"
                             "\r\n\r\n" +
                             file + "\r\n" + kDashes29 + token + "--\r\n";
    // The header block ends with Content-Length equal to body.size() and the blank line.
    const std::string head = ExpectedHead("POST /upload.php?m=1 HTTP/1.0", server.Port(), token) +
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    EXPECT_EQ(request, head + body);
    // The transfer keeps what it sent, split where the header block ends.
    EXPECT_EQ(transfer->GetRequestBody(), body);
    EXPECT_EQ(transfer->GetRequestHeaders(), head);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.code, 200);
    EXPECT_EQ(record.data, "ok");
}

// With no fields the request is a GET with no Content-Length and no body, yet the multipart
// Content-Type line is still written.
TEST(HttpTransferRequestTest, GetWithoutFieldsStillCarriesTheMultipartContentType) {
    Watchdog watchdog(20s, "get");
    LoopbackServer server(Answering(HttpAnswer(200, "notice")));
    CallbackRecord record;
    auto transfer = CHttpTransferEx::Create(Wide(server.Url("/notice.php?id=3")).c_str(),
                                            RecordTransfer, &record);
    transfer->SetSettings(TestSettings());
    EXPECT_EQ(CHttpTransferEx::HttpThreadProc(transfer.get()), 0);

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    const std::string token = BoundaryOf(request).token;
    ASSERT_FALSE(token.empty()) << request;
    // Only the blank line follows the fixed headers: no Content-Length line.
    EXPECT_EQ(request,
              ExpectedHead("GET /notice.php?id=3 HTTP/1.0", server.Port(), token) + "\r\n");
    EXPECT_TRUE(transfer->GetRequestBody().empty());
    EXPECT_EQ(record.data, "notice");
}

// Names and values go out in the ANSI code page; a name is cut to 127 bytes.
TEST(HttpTransferRequestTest, FieldsAreWrittenInTheAnsiCodePage) {
    // The code page variable is set only around this run and removed afterwards so other tests are
    // unaffected.
    Watchdog watchdog(20s, "ansi fields");
    ::setenv("NIMBO_ANSI_CODEPAGE", "GBK", 1);
    LoopbackServer server(Answering(HttpAnswer(200, "")));
    const std::u16string longName(200, u'n');
    // Null callback and context: the run must still complete without anything to report to.
    auto transfer = CHttpTransferEx::Create(Wide(server.Url("/")).c_str(), nullptr, nullptr);
    transfer->SetSettings(TestSettings());
    transfer->AddFormField(u"名字", u"中文");
    // A 200-unit name, of which the body must hold only the first 127 bytes.
    transfer->AddFormField(longName.c_str(), u"");
    CHttpTransferEx::HttpThreadProc(transfer.get());
    ::unsetenv("NIMBO_ANSI_CODEPAGE");

    const std::string& body = transfer->GetRequestBody();
    // Searched as a substring because the boundary token in the body differs from run to run.
    EXPECT_NE(body.find("name=\"\xC3\xFB\xD7\xD6\"\r\n\r\n\xD6\xD0\xCE\xC4\r\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find("name=\"" + std::string(127, 'n') + "\"\r\n"), std::string::npos);
}

// One staged answer, and what each class reports for it.
struct AnswerCase {
    // Shown in test names and failure messages through operator<<.
    const char* name;
    // Stages the peer's side for one connection.
    void (*serve)(LoopbackConnection&);
    // The code CHttpTransferEx reports; its HttpThreadProc returns 0 for 200 and this same code
    // otherwise.
    int transferCode;
    // The code CHttpExpTransferEx reports and returns; 0 is its success.
    int expCode;
    size_t dataLength;  // of the success callback's data
    // The daily log line the run leaves, with CLASS for the class's name; empty: none.
    const char* logged;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& answer) {
    return out << answer.name;
}

namespace {

// Reads and discards one request, returning ReadRequest's result so callers answer only after a
// request arrived.
bool ReadOne(LoopbackConnection& connection) {
    std::string request;
    return connection.ReadRequest(request);
}

// Sends the staged bytes only when a request was read.
void SendAll(LoopbackConnection& connection, const std::string& bytes) {
    if (ReadOne(connection)) {
        connection.Send(bytes);
    }
}

// A body of size bytes, all 'b'.
std::string Body(size_t size) {
    return std::string(size, 'b');
}

// Read across the table: HTTP statuses reach CHttpTransferEx as they are while CHttpExpTransferEx
// reports 6 for any non-200 status; failures before an answer give 0 and 1, failures while reading
// the body give -6 and 5; a body over 0x500000 bytes gives 0 and 1, with or without
// Content-Length, and logs nothing.
const AnswerCase kAnswerCases[] = {
    {"Ok", [](LoopbackConnection& c) { SendAll(c, HttpAnswer(200, "hello")); }, 200, 0, 5, ""},
    {"OkUntilClose", [](LoopbackConnection& c) { SendAll(c, "HTTP/1.0 200 OK\r\n\r\nhello"); }, 200,
     0, 5, ""},
    {"EmptyBody", [](LoopbackConnection& c) { SendAll(c, HttpAnswer(200, "")); }, 200, 0, 0, ""},
    {"NotFound", [](LoopbackConnection& c) { SendAll(c, HttpAnswer(404, "missing")); }, 404, 6, 0,
     ""},
    {"ServerError", [](LoopbackConnection& c) { SendAll(c, HttpAnswer(500, "")); }, 500, 6, 0, ""},
    {"NoStatusLine", [](LoopbackConnection& c) { SendAll(c, "garbage\r\n\r\n"); }, 0, 6, 0,
     "CLASS::HttpThreadProc HttpQueryInfo Failed, GetLastError=12152"},
    {"ClosedWithoutAnswer", [](LoopbackConnection& c) { ReadOne(c); }, 0, 1, 0,
     "HttpSendRequest failed, GetLastError = 12152"},
    {"StallsBeforeAnswering",
     [](LoopbackConnection& c) {
         // Reads the request and keeps the connection open without answering until the client
         // closes it, so the run ends by the client's own time-out.
         if (ReadOne(c)) {
             c.WaitForPeerClose();
         }
     },
     0, 1, 0, "HttpSendRequest failed, GetLastError = 12002"},
    {"ClosedShortOfContentLength",
     [](LoopbackConnection& c) {
         // Announces 10 bytes but sends only the 5 of "hello".
         SendAll(c, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhello");
     },
     -6, 5, 0, "CLASS:: InternetReadFile failed GetLastError = 12030"},
    {"StallsInTheBody",
     [](LoopbackConnection& c) {
         // The same short body, but the connection stays open, so the body read has to time out.
         SendAll(c, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhello");
         c.WaitForPeerClose();
     },
     -6, 5, 0, "CLASS:: InternetReadFile failed GetLastError = 12002"},
    {"ResetWithoutContentLength",
     [](LoopbackConnection& c) {
         // Without Content-Length the body runs until the connection ends; the pause comes between
         // the bytes and the reset, and the reset still turns the whole run into a read failure
         // with no data.
         SendAll(c, "HTTP/1.0 200 OK\r\n\r\nhello");
         std::this_thread::sleep_for(100ms);
         c.Reset();
     },
     -6, 5, 0, "CLASS:: InternetReadFile failed GetLastError = 12031"},
    {"ResetAfterContentLength",
     [](LoopbackConnection& c) {
         // Here all 5 announced bytes arrive before the reset, so the run succeeds.
         SendAll(c, HttpAnswer(200, "hello"));
         c.Reset();
     },
     200, 0, 5, ""},
    {"LargestAnswer", [](LoopbackConnection& c) { SendAll(c, HttpAnswer(200, Body(0x500000))); },
     200, 0, 0x500000, ""},
    {"OneByteTooLarge", [](LoopbackConnection& c) { SendAll(c, HttpAnswer(200, Body(0x500001))); },
     0, 1, 0, ""},
    {"TooLargeWithoutContentLength",
     [](LoopbackConnection& c) { SendAll(c, "HTTP/1.0 200 OK\r\n\r\n" + Body(0x500001)); }, 0, 1, 0,
     ""},
};

// Replaces the first CLASS with the class name, e.g. "CLASS::HttpThreadProc ..." becomes
// "CHttpTransferEx::HttpThreadProc ..."; a line without CLASS is returned as it is.
std::string Logged(const char* logged, const char* className) {
    std::string line = logged;
    const size_t at = line.find("CLASS");
    return at == std::string::npos ? line : line.replace(at, 5, className);
}

}  // namespace

class HttpTransferAnswerTest : public ::testing::TestWithParam<AnswerCase> {
protected:
    // Runs one class against a fresh server staging the case; checks the callback and the log.
    template <typename Run>
    void Check(const char* className, int expectedCode, bool success, Run run) {
        // Both classes run in one test, so failures carry the class name.
        SCOPED_TRACE(className);
        const AnswerCase& answer = GetParam();
        // A fresh server per class, so each class meets the staged behaviour on its own
        // connection.
        LoopbackServer server(answer.serve);
        DailyLogWatch log;
        const RunResult result = run(server.Url("/sync/download.php"), TestSettings());
        EXPECT_EQ(result.record.calls, 1);
        EXPECT_EQ(result.record.code, expectedCode);
        // The data pointer must be null exactly when the run failed; on success the data length
        // must match the case, otherwise it must be empty.
        EXPECT_EQ(result.record.dataNull, !success);
        EXPECT_EQ(result.record.data.size(), success ? answer.dataLength : 0u);
        const std::string lines = log.NewLines();
        // An empty logged text means the run may write no log line at all; otherwise the line with
        // its CRLF must appear among the new lines.
        if (*answer.logged == '\0') {
            EXPECT_EQ(lines, "");
        } else {
            EXPECT_NE(lines.find(Logged(answer.logged, className) + "\r\n"), std::string::npos)
                << lines;
        }
    }
};

// CHttpTransferEx counts as successful only for 200, CHttpExpTransferEx only for 0.
TEST_P(HttpTransferAnswerTest, EachClassReportsItsCodeOnce) {
    Watchdog watchdog(30s, GetParam().name);
    const AnswerCase& answer = GetParam();
    Check("CHttpTransferEx", answer.transferCode, answer.transferCode == 200,
          [&](const std::string& url, auto settings) {
              RunResult result = RunTransfer(url, settings);
              // For example 404 returns 404 and -6 returns -6, while 200 returns 0.
              EXPECT_EQ(result.returned, answer.transferCode == 200 ? 0 : answer.transferCode);
              return result;
          });
    Check("CHttpExpTransferEx", answer.expCode, answer.expCode == 0,
          [&](const std::string& url, auto settings) {
              RunResult result = RunExpTransfer(url, settings);
              EXPECT_EQ(result.returned, answer.expCode);
              return result;
          });
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Answers, HttpTransferAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes that arise before any server is reached.
struct SetupCase {
    const char* name;
    // "refused" is replaced at run time by a URL on ClosedPort, since that port is only known
    // then.
    std::string url;
    int transferCode;
    int expCode;
    // The flag raised around both runs; null when the case needs none.
    std::atomic<bool>* fault;
};

std::ostream& operator<<(std::ostream& out, const SetupCase& setup) {
    return out << setup.name;
}

class HttpTransferSetupTest : public ::testing::TestWithParam<SetupCase> {};

TEST_P(HttpTransferSetupTest, EachClassReportsItsCodeOnce) {
    Watchdog watchdog(20s, GetParam().name);
    const SetupCase& setup = GetParam();
    const std::string url = setup.url == "refused"
                                ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"
                                : setup.url;
    // The fault is raised before the two runs and cleared after both, so later tests get the real
    // libcurl functions again.
    if (setup.fault != nullptr) {
        *setup.fault = true;
    }
    const RunResult transfer = RunTransfer(url, TestSettings());
    const RunResult exp = RunExpTransfer(url, TestSettings());
    if (setup.fault != nullptr) {
        *setup.fault = false;
    }
    EXPECT_EQ(transfer.record.calls, 1);
    EXPECT_EQ(transfer.record.code, setup.transferCode);
    EXPECT_EQ(transfer.returned, setup.transferCode);
    EXPECT_TRUE(transfer.record.dataNull);
    EXPECT_EQ(exp.record.calls, 1);
    EXPECT_EQ(exp.record.code, setup.expCode);
    EXPECT_EQ(exp.returned, setup.expCode);
}

// Bad URLs give -2 and 3, a failed handle -3 and 4, schemes other than http -4 and 4, a failed
// header list -5 and 4, a refused connection 0 and 1; port 9 only makes the URL well formed, as
// these cases expect setup codes rather than the refused pair.
INSTANTIATE_TEST_SUITE_P(
    Setup, HttpTransferSetupTest,
    ::testing::Values(SetupCase{"UrlDoesNotParse", "http://exa mple.com/x", -2, 3, nullptr},
                      SetupCase{"HostTooLong", "http://" + std::string(261, 'h') + "/x", -2, 3,
                                nullptr},
                      SetupCase{"NoHandle", "http://127.0.0.1:9/x", -3, 4, &g_failEasyInit},
                      SetupCase{"NotHttp", "ftp://127.0.0.1/x", -4, 4, nullptr},
                      SetupCase{"LocalFile", "file:///etc/passwd", -4, 4, nullptr},
                      SetupCase{"NoRequest", "http://127.0.0.1:9/x", -5, 4, &g_failHeaderList},
                      SetupCase{"Refused", "refused", 0, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A null object gives kNoObject from both thread procedures, and a null URL makes Create return
// null for both classes.
TEST(HttpTransferObjectTest, NoObjectAndNoUrl) {
    EXPECT_EQ(CHttpTransferEx::HttpThreadProc(nullptr), CHttpTransferEx::kNoObject);
    EXPECT_EQ(CHttpExpTransferEx::HttpThreadProc(nullptr), CHttpExpTransferEx::kNoObject);
    EXPECT_EQ(CHttpTransferEx::Create(nullptr, RecordTransfer, nullptr), nullptr);
    EXPECT_EQ(CHttpExpTransferEx::Create(nullptr, RecordExpTransfer, nullptr), nullptr);
}

// The refused connection must leave this exact log line.
TEST(HttpTransferObjectTest, RefusedConnectionIsLoggedAsAFailedSend) {
    Watchdog watchdog(20s, "refused");
    DailyLogWatch log;
    RunTransfer("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", TestSettings());
    EXPECT_NE(log.NewLines().find("HttpSendRequest failed, GetLastError = 12029\r\n"),
              std::string::npos);
}

// The stop flag is set before the run starts, yet the callback still comes exactly once, with
// kSendFailed.
TEST(HttpTransferObjectTest, StoppedTransferReportsTheSendFailure) {
    Watchdog watchdog(20s, "stop flag");
    LoopbackServer server(Answering(HttpAnswer(200, "hello")));
    const RunResult result =
        RunTransfer(server.Url("/"), TestSettings(), [](CHttpTransferEx& t) { t.SetStopFlag(); });
    EXPECT_EQ(result.record.calls, 1);
    EXPECT_EQ(result.record.code, CHttpTransferEx::kSendFailed);
}

// Without a scheme the address is taken as http, and only the path and query reach the server as
// the request target.
TEST(HttpTransferObjectTest, UrlWithoutSchemeIsRequestedOverHttp) {
    Watchdog watchdog(20s, "no scheme");
    LoopbackServer server(Answering(HttpAnswer(200, "plain")));
    const RunResult result =
        RunTransfer("127.0.0.1:" + std::to_string(server.Port()) + "/a/b?c=d", TestSettings());
    EXPECT_EQ(result.record.code, 200);
    EXPECT_EQ(result.record.data, "plain");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(RequestTarget(server.Requests()[0]), "/a/b?c=d");
}

// Every target but /final gets a 302 pointing there; one callback must report the final answer.
TEST(HttpTransferObjectTest, RedirectIsFollowed) {
    Watchdog watchdog(20s, "redirect");
    LoopbackServer server([](LoopbackConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) {
            connection.Send(RequestTarget(request) == "/final"
                                ? HttpAnswer(200, "moved here")
                                : HttpAnswer(302, "", "Location: /final\r\n"));
        }
    });
    const RunResult result = RunTransfer(server.Url("/first"), TestSettings());
    EXPECT_EQ(result.record.code, 200);
    EXPECT_EQ(result.record.data, "moved here");
}

// Several transfers on several threads share nothing.
TEST(HttpTransferObjectTest, ConcurrentTransfersEachGetTheirOwnAnswer) {
    Watchdog watchdog(30s, "concurrent transfers");
    // Each answer echoes its request's target, so each thread can tell its own answer from the
    // others'.
    LoopbackServer server([](LoopbackConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) {
            connection.Send(HttpAnswer(200, RequestTarget(request)));
        }
    });
    constexpr int kThreads = 6;
    RunResult results[kThreads];
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own results slot, and the slots are read only after all
        // joins.
        threads.emplace_back([&, i] {
            results[i] = RunTransfer(server.Url("/n" + std::to_string(i)), TestSettings());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i].record.calls, 1);
        EXPECT_EQ(results[i].record.data, "/n" + std::to_string(i));
    }
}

class HttpTransferHeaderTest : public ::testing::Test {
protected:
    static std::string Headers() { return "vt: 12345\r\nX-Other: z\r\n"; }

    // "vt" is registered twice and an empty and a null name are passed too, which must not disturb
    // the run; the server is local to this function and gone on return, while the transfer is kept
    // for queries.
    std::unique_ptr<CHttpTransferEx> Run(int status) {
        LoopbackServer server(Answering(HttpAnswer(status, "body", Headers())));
        auto transfer =
            CHttpTransferEx::Create(Wide(server.Url("/")).c_str(), RecordTransfer, &m_record);
        transfer->SetSettings(TestSettings());
        transfer->AddResponseHeader(u"vt");
        transfer->AddResponseHeader(u"vt");
        transfer->AddResponseHeader(u"sc");
        transfer->AddResponseHeader(u"");
        transfer->AddResponseHeader(nullptr);
        CHttpTransferEx::HttpThreadProc(transfer.get());
        return transfer;
    }

    // The buffer starts as "untouched" so a test can see whether GetResponseHeader wrote to it;
    // known takes its return value.
    static std::u16string Value(const CHttpTransferEx& transfer, const char16_t* name,
                                bool& known) {
        char16_t value[64] = u"untouched";
        known = transfer.GetResponseHeader(name, value, 64);
        return value;
    }

    CallbackRecord m_record;
};

// headerName is set before the run so the callback looks that header up while the answer is at
// hand.
TEST_F(HttpTransferHeaderTest, RegisteredHeadersAreCapturedFromA200Answer) {
    Watchdog watchdog(20s, "headers");
    m_record.headerName = u"vt";
    const auto transfer = Run(200);
    EXPECT_TRUE(m_record.headerKnown);
    EXPECT_EQ(m_record.header, u"12345");
    bool known = false;
    // "sc" was registered but never sent: known, and the buffer is overwritten with an empty
    // value.
    EXPECT_EQ(Value(*transfer, u"sc", known), u"");
    EXPECT_TRUE(known) << "registered but not sent";
    // Only the answer is checked here, not the buffer.
    Value(*transfer, u"X-Other", known);
    EXPECT_FALSE(known) << "sent but not registered";
    Value(*transfer, u"", known);
    EXPECT_FALSE(known);
    // A 3-unit buffer keeps the first two units of "12345" plus the terminator.
    char16_t cut[3] = {};
    EXPECT_TRUE(transfer->GetResponseHeader(u"vt", cut, 3));
    EXPECT_EQ(std::u16string(cut), u"12");
}

// The raw headers run from the status line to the blank line, with Content-Length before the
// staged extra lines; the request headers start with the GET line.
TEST_F(HttpTransferHeaderTest, RawAnswerHeadersAreKeptAfterSuccess) {
    Watchdog watchdog(20s, "raw headers");
    const auto transfer = Run(200);
    EXPECT_EQ(transfer->GetResponseHeaders(),
              "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n" + Headers() + "\r\n");
    EXPECT_TRUE(transfer->GetRequestHeaders().starts_with("GET / HTTP/1.0\r\n"));
}

// After a 404 a registered header is still known but empty, and no raw headers are kept.
TEST_F(HttpTransferHeaderTest, NothingIsCapturedFromAFailedAnswer) {
    Watchdog watchdog(20s, "headers of a 404");
    const auto transfer = Run(404);
    bool known = false;
    EXPECT_EQ(Value(*transfer, u"vt", known), u"");
    EXPECT_TRUE(known);
    EXPECT_TRUE(transfer->GetResponseHeaders().empty());
}

// The proxy probe after a 407 or 403: what the first answer, the probe and the retry say.
struct ProbeCase {
    const char* name;
    int firstStatus;
    // Raw bytes the probe is answered with.
    const char* probeAnswer;  // null: the probe address refuses connections
    int secondStatus;
    int transferCode;
    int expCode;
    // How many requests to /data the server must see: 2 means exactly one retry.
    size_t mainRequests;
};

std::ostream& operator<<(std::ostream& out, const ProbeCase& probe) {
    return out << probe.name;
}

class HttpTransferProxyTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(HttpTransferProxyTest, ProbeDecidesTheSingleRetry) {
    Watchdog watchdog(30s, GetParam().name);
    const ProbeCase& probe = GetParam();
    // Both classes meet the same staging, each with its own server and counters.
    for (const bool exp : {false, true}) {
        SCOPED_TRACE(exp ? "CHttpExpTransferEx" : "CHttpTransferEx");
        std::atomic<int> mainRequests{0};
        std::atomic<int> probes{0};
        LoopbackServer server([&](LoopbackConnection& connection) {
            std::string request;
            if (!connection.ReadRequest(request)) {
                return;
            }
            // The probe is told apart from the main request by its target alone.
            if (RequestTarget(request) == "/proxyerr.php") {
                ++probes;
                connection.Send(probe.probeAnswer);
                return;
            }
            // The first main request gets firstStatus and every later one secondStatus; the body
            // "through" is sent only with a 200.
            const int status = ++mainRequests == 1 ? probe.firstStatus : probe.secondStatus;
            connection.Send(HttpAnswer(status, status == 200 ? "through" : ""));
        });
        // The probe address is either on the same server or on a port that refuses connections.
        const std::string probeUrl =
            probe.probeAnswer != nullptr
                ? server.Url("/proxyerr.php")
                : "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/proxyerr.php";
        const RunResult result = exp ? RunExpTransfer(server.Url("/data"), TestSettings(probeUrl))
                                     : RunTransfer(server.Url("/data"), TestSettings(probeUrl));
        EXPECT_EQ(result.record.calls, 1);
        EXPECT_EQ(result.record.code, exp ? probe.expCode : probe.transferCode);
        EXPECT_EQ(static_cast<size_t>(mainRequests), probe.mainRequests);
        EXPECT_EQ(probes.load(), probe.probeAnswer != nullptr ? 1 : 0);
        // The retry is a new request on a new connection.
        EXPECT_EQ(server.Connections(), mainRequests + probes);
    }
}

// A probe answered 200, a 404 after a 403 or an answer without a status line lets one retry
// happen; a probe answered 407 or 403, or one that cannot connect, stops the run with the first
// status; a retry that meets 407 again still ends it, with no third request.
INSTANTIATE_TEST_SUITE_P(
    Probe, HttpTransferProxyTest,
    ::testing::Values(
        ProbeCase{"ProbePassesThenOk", 407, "HTTP/1.0 200 OK\r\n\r\n", 200, 200, 0, 2},
        ProbeCase{"ProbePassesThen407Again", 407, "HTTP/1.0 200 OK\r\n\r\n", 407, 407, 6, 2},
        ProbeCase{"ForbiddenProbeNotFound", 403, "HTTP/1.0 404 Missing\r\n\r\n", 200, 200, 0, 2},
        ProbeCase{"ProbeWithoutStatusPasses", 407, "garbage\r\n\r\n", 200, 200, 0, 2},
        ProbeCase{"ProbeRefused407", 407, "HTTP/1.0 407 Proxy\r\n\r\n", 200, 407, 6, 1},
        ProbeCase{"ProbeRefused403", 403, "HTTP/1.0 403 Forbidden\r\n\r\n", 200, 403, 6, 1},
        ProbeCase{"ProbeUnreachable", 407, nullptr, 200, 407, 6, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpTransferProxyTest, RetryRebuildsTheSameRequest) {
    Watchdog watchdog(20s, "retry request");
    std::atomic<int> mainRequests{0};
    LoopbackServer server([&](LoopbackConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) {
            const bool probe = RequestTarget(request) == "/proxyerr.php";
            // The probe and every main request after the first get 200; only the first main
            // request gets 407, so the three requests are the first try, the probe and the retry
            // at index 2.
            connection.Send(probe || ++mainRequests > 1 ? HttpAnswer(200, "")
                                                        : HttpAnswer(407, ""));
        }
    });
    RunTransfer(server.Url("/upload"), TestSettings(server.Url("/proxyerr.php")),
                [](CHttpTransferEx& t) { t.AddFormField(u"t", u"Q=1&T=2"); });
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    std::string retried = requests[2];
    const std::string first = BoundaryOf(requests[0]).token;
    const std::string second = BoundaryOf(retried).token;
    ASSERT_FALSE(second.empty());
    // The retry carries its own token; every occurrence is swapped for the first request's, moving
    // past the inserted text, and both tokens have the same fixed length, so Content-Length is the
    // same too.
    for (size_t at = 0; (at = retried.find(second, at)) != std::string::npos; at += first.size()) {
        retried.replace(at, second.size(), first);
    }
    EXPECT_EQ(retried, requests[0]);
}

// Proxies come from the usual environment variables.
TEST(HttpTransferProxyTest, ProxyFromTheEnvironmentCarriesTheRequest) {
    Watchdog watchdog(20s, "environment proxy");
    LoopbackServer proxy(Answering(HttpAnswer(200, "via proxy")));
    ::setenv("http_proxy", proxy.Url("").c_str(), 1);
    // The .invalid host is never reached directly; the request must arrive at the proxy with the
    // full URL as its target.
    const RunResult result = RunTransfer("http://sync.nimbo.invalid/x?y=1", TestSettings());
    ::unsetenv("http_proxy");
    EXPECT_EQ(result.record.data, "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_TRUE(proxy.Requests()[0].starts_with("GET http://sync.nimbo.invalid/x?y=1 HTTP/1.0\r\n"))
        << proxy.Requests()[0];
}

// A proxy that refuses to open a tunnel for HTTPS answers the same way as a 407 from the server.
TEST(HttpTransferProxyTest, RefusedTunnelGetsTheProbeAndOneRetry) {
    Watchdog watchdog(20s, "refused tunnel");
    std::atomic<int> tunnels{0};
    // Every CONNECT gets a 407; any other request, such as the probe to /proxyerr.php, gets 200,
    // so the probe passes and one retry follows.
    LoopbackServer proxy([&](LoopbackConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) {
            return;
        }
        if (request.starts_with("CONNECT ")) {
            ++tunnels;
            connection.Send(
                "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                "realm=\"p\"\r\nContent-Length: 0\r\n\r\n");
        } else {
            connection.Send(HttpAnswer(200, ""));
        }
    });
    ::setenv("https_proxy", proxy.Url("").c_str(), 1);
    const RunResult result = RunTransfer("https://sync.nimbo.invalid/upload.php",
                                         TestSettings(proxy.Url("/proxyerr.php")));
    ::unsetenv("https_proxy");
    EXPECT_EQ(result.record.calls, 1);
    EXPECT_EQ(result.record.code, 407);
    // Two tunnels: the first try and the single retry, after which the 407 is reported.
    EXPECT_EQ(tunnels.load(), 2);
}
