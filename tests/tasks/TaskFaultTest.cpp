// The account tasks against servers staged in the test: an HTTPS failure retried over HTTP only
// where the configuration allows it, answers that do not echo the check number (refused and
// handed to the network-anomaly report), a failed exchange, and a cookie check without cookies.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "LoopbackServer.h"
#include "ScopedEnvironment.h"
#include "TaskTestSupport.h"
#include "TestCertificates.h"
#include "Watchdog.h"
#include "common/HttpOpenUrl.h"
#include "nimbo/Strings.h"
#include "tasks/TaskAuthLogin.h"
#include "tasks/TaskCaptcha.h"
#include "tasks/TaskHeadShot.h"
#include "tasks/TaskLogin.h"

namespace {

using M = CBackgroundManager;
using nimbo::test::HttpAnswer;
using nimbo::test::LoopbackConnection;
using nimbo::test::LoopbackServer;
using nimbo::test::RequestTarget;
using tasks_test::MakeRecord;
using tasks_test::TaskRunner;

// Key for the report server's bodies; DecryptReport hands this pointer to AES-128, which reads
// only its first 16 bytes.
constexpr const char* kReportKey = "lanternfishwebkey7788aabbccddeef";
// A successful login answer (errno 0) with an account; the missing-check-number test also looks
// for this exact text inside the decrypted report.
constexpr const char* kLoginAnswer =
    R"({"errno":0,"user":{"zid":77,"username":"u","loginemail":"u@x.org","head_pic":""}})";
// Two Set-Cookie headers; a login that takes them stores qt as "Q=qq\r\nT=tt", as the fallback
// case checks.
constexpr const char* kCookies = "Set-Cookie: Q=qq; path=/\r\nSet-Cookie: T=tt; path=/\r\n";

// The check number of a request's query, as the server echoes it.
std::string CheckNumberOf(const std::string& request) {
    // Example: for the target "/x?a=1&vt=42&b=2", start is at "&vt=", the value begins at start +
    // 4 and ends before the next '&', so the length end - start - 4 is 2 and the result is "42".
    const std::string target = RequestTarget(request);
    const size_t start = target.find("&vt=");
    // Only "&vt=" is searched, so a check number that comes first in the query after '?' is not
    // found, and the result is empty.
    if (start == std::string::npos) {
        return {};
    }
    // With no '&' after the value, npos is passed on as the substr length, which takes the rest of
    // the target.
    const size_t end = target.find('&', start + 4);
    return target.substr(start + 4, end == std::string::npos ? end : end - start - 4);
}

// Answers every request with status, body and headers; echoes the check number when asked to.
LoopbackServer::Handler Answering(int status, std::string body, std::string headers, bool echo) {
    // Captures by value so the handler keeps its own status, body and headers after this function
    // returns; it serves every request on the connection until ReadRequest fails.
    return [=](LoopbackConnection& connection) {
        std::string request;
        while (connection.ReadRequest(request)) {
            // With echo set, a "vt: <number>\r\n" header goes before the given headers; a request
            // without a check number gets "vt: \r\n".
            const std::string vt = echo ? "vt: " + CheckNumberOf(request) + "\r\n" : "";
            connection.Send(HttpAnswer(status, body, vt + headers));
        }
    };
}

// The text of a report body: Base64 of AES-128-ECB under the report key's first 16 bytes.
std::string DecryptReport(const std::string& body) {
    std::string cipher(body.size(), '\0');
    // EVP_DecodeBlock keeps no count of '=' padding, so its length can run past the real bytes; a
    // negative result means the text was not Base64.
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                                        reinterpret_cast<const unsigned char*>(body.data()),
                                        static_cast<int>(body.size()));
    if (decoded < 0) {
        return {};
    }
    // Rounding down to whole 16-byte blocks drops the extra bytes left by the Base64 padding: 44
    // Base64 characters decode to 33, and 32 are kept.
    cipher.resize(static_cast<size_t>(decoded) / 16 * 16);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    // One block of spare room beyond the ciphertext for the output of EVP_DecryptUpdate.
    std::string plain(cipher.size() + 16, '\0');
    int length = 0;
    EVP_DecryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(kReportKey), nullptr);
    // With padding off, whole blocks decrypt completely in the update call and no padding is
    // checked or stripped; any padding bytes stay at the end, so the tests only search the text
    // with find.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                      reinterpret_cast<const unsigned char*>(cipher.data()),
                      static_cast<int>(cipher.size()));
    plain.resize(static_cast<size_t>(length));
    return plain;
}

class TaskFaultTest : public ::testing::Test {
protected:
    TaskFaultTest()
        : m_authority(m_folder.Folder().Path(), "tasks"),
          m_tls(m_authority.Issue("server", "IP:127.0.0.1")),
          m_reports([](LoopbackConnection& connection) {
              // The report server answers 200 with an empty body to every request and keeps the
              // requests, which Reports reads back.
              std::string request;
              while (connection.ReadRequest(request)) {
                  connection.Send(HttpAnswer(200, ""));
              }
          }) {}

    // The account and password-check servers are secure and plain, the report server is ours.
    void Configure(const LoopbackServer& secure, const LoopbackServer& plain, bool fallback) {
        // Rewrites the whole configuration and reloads it; the account and password-check keys
        // share one server pair, and AllowHttpFallback is the switch the fallback tests turn.
        m_folder.Configure(
            "[Servers]\nAccountServer=" + secure.Url("") + "\nAccountServerPlain=" + plain.Url("") +
            "\nPasswordCheckServer=" + secure.Url("") +
            "\nPasswordCheckServerPlain=" + plain.Url("") + "\nReportServer=" + m_reports.Url("") +
            "\n[Network]\nCaFile=" + m_authority.CaFile() +
            "\nAllowHttpFallback=" + (fallback ? "1" : "0") + "\nConnectTimeoutMs=5000\n");
    }

    // The reports that arrived after the first ones, decrypted; waits a little for one that is on
    // its way.
    std::vector<std::string> Reports(size_t first, size_t expected) {
        // Polls every 20 ms for up to 10 s until first + expected requests have arrived; with
        // expected 0 the loop ends at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_reports.Requests().size() < first + expected &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::vector<std::string> texts;
        const std::vector<std::string> requests = m_reports.Requests();
        // Only requests from index first on are decrypted, so reports from an earlier loop pass of
        // a test are left out.
        for (size_t i = first; i < requests.size(); ++i) {
            EXPECT_EQ(RequestTarget(requests[i]).rfind("/hc.php", 0), 0u) << requests[i];
            // The report body is everything after the blank line that ends the headers.
            const size_t body = requests[i].find("\r\n\r\n");
            texts.push_back(DecryptReport(requests[i].substr(body + 4)));
        }
        return texts;
    }

    // The returned reference points into a record owned by the runner and is valid only while that
    // runner lives.
    LoginTaskRecord& RunLogin(TaskRunner& runner, int secure = 1) {
        auto record = MakeRecord(u"u@x.org", u"pw");
        record->secure = secure;
        runner.RunUntilNotified(std::make_unique<CTaskLogin>(std::move(record)),
                                M::kNotifyLoginResult);
        return *runner.Record(M::kNotifyLoginResult);
    }

    // The record starts with stored cookies oldq and oldt, so a test can see whether an answer
    // replaced them or left them.
    LoginTaskRecord& RunCookieCheck(TaskRunner& runner, int secure) {
        LoginResultInfo info;
        info.q = u"oldq";
        info.t = u"oldt";
        info.qt = u"Q=oldq\r\nT=oldt";
        auto record = std::make_unique<LoginTaskRecord>(info);
        record->secure = secure;
        runner.RunUntilNotified(std::make_unique<CTaskAuthLogin>(std::move(record), u""),
                                M::kNotifyCookieCheck);
        return *runner.Record(M::kNotifyCookieCheck);
    }

    tasks_test::ConfiguredFolder m_folder;
    nimbo::test::TestAuthority m_authority;
    nimbo::test::LoopbackTls m_tls;
    LoopbackServer m_reports;
};

// Each pass builds fresh servers and a fresh runner; the HTTPS server always answers 503, so only
// the fallback setting decides whether the plain server is tried.
TEST_F(TaskFaultTest, LoginFailingOverHttpsIsRetriedOverHttpOnlyWhenAllowed) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "retry over HTTP");
    for (const bool fallback : {true, false}) {
        LoopbackServer secure(Answering(503, "busy", "", true), &m_tls);
        LoopbackServer plain(Answering(200, kLoginAnswer, kCookies, true));
        Configure(secure, plain, fallback);
        TaskRunner runner;
        const LoginTaskRecord& record = RunLogin(runner);
        EXPECT_EQ(secure.Requests().size(), 1u);
        if (fallback) {
            EXPECT_EQ(plain.Requests().size(), 1u);
            EXPECT_EQ(record.loginInfo.errorCode, 0);
            EXPECT_EQ(record.loginInfo.qt, u"Q=qq\r\nT=tt");
            // After the retry the record reports the plain transport that succeeded.
            EXPECT_EQ(record.secure, 0);
            // The retry asks for the same thing.
            EXPECT_EQ(RequestTarget(plain.Requests()[0]), RequestTarget(secure.Requests()[0]));
        } else {
            // Without fallback the plain server is never even connected to, and the failure shows
            // as 9999 with secure left at 1.
            EXPECT_EQ(plain.Connections(), 0);
            EXPECT_EQ(record.loginInfo.errorCode, 9999);
            EXPECT_EQ(record.secure, 1);
        }
    }
}

// The record asks for plain HTTP, but fallback is off, so the login goes to the HTTPS server and
// the record comes back marked secure.
TEST_F(TaskFaultTest, PlainLoginIsSentOverHttpsUnlessAllowed) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "plain login");
    LoopbackServer secure(Answering(200, kLoginAnswer, kCookies, true), &m_tls);
    LoopbackServer plain(Answering(200, kLoginAnswer, kCookies, true));
    Configure(secure, plain, false);
    TaskRunner runner;
    const LoginTaskRecord& record = RunLogin(runner, 0);
    EXPECT_EQ(record.loginInfo.errorCode, 0);
    EXPECT_EQ(record.secure, 1);
    EXPECT_EQ(plain.Connections(), 0);
}

TEST_F(TaskFaultTest, LoginAnswerWithoutCheckNumberIsRefusedAndReported) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "missing vt");
    // The environment value answers the prompt about the report: "yes" must send exactly one
    // report and "no" none.
    for (const char* answer : {"yes", "no"}) {
        nimbo::test::ScopedEnvironment policy("NIMBO_MESSAGEBOX_ANSWER", answer);
        LoopbackServer secure(Answering(200, kLoginAnswer, kCookies, false), &m_tls);
        LoopbackServer plain(Answering(200, kLoginAnswer, kCookies, false));
        Configure(secure, plain, true);
        // m_reports is a fixture member shared by both passes, so only requests after this count
        // belong to this pass.
        const size_t earlier = m_reports.Requests().size();
        TaskRunner runner;
        const LoginTaskRecord& record = RunLogin(runner);
        EXPECT_EQ(record.loginInfo.errorCode, 9995);
        EXPECT_EQ(record.loginInfo.successMark, 2);
        // Fallback is allowed, yet an answer without the check number is refused without retrying
        // over HTTP.
        EXPECT_EQ(plain.Connections(), 0);
        const bool sent = std::string(answer) == "yes";
        const std::vector<std::string> reports = Reports(earlier, sent ? 1 : 0);
        ASSERT_EQ(reports.size(), sent ? 1u : 0u) << answer;
        if (sent) {
            // The report carries the task name, a dashed separator line and the refused answer's
            // body.
            EXPECT_NE(reports[0].find("LoginEnro_ManuLogin"), std::string::npos);
            EXPECT_NE(reports[0].find("\r\n------------------------------------------------\r\n"),
                      std::string::npos);
            EXPECT_NE(reports[0].find(kLoginAnswer), std::string::npos);
        }
    }
}

TEST_F(TaskFaultTest, LoginAnswersWithoutUsableAccountKeepTheirCode) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "login answers");
    struct Case {
        const char* what;
        std::string body;
        std::string headers;
        int32_t error;
        int32_t successMark;
    };
    // "only Q" lacks the T cookie: 9997 with successMark 1; "not JSON": 9997 with 0; an errno sent
    // as the string "5010" is still read as 5010.
    const Case cases[] = {
        {"only Q", kLoginAnswer, "Set-Cookie: Q=qq; path=/\r\n", 9997, 1},
        {"not JSON", "<html>", kCookies, 9997, 0},
        {"errno as a string", R"({"errno":"5010","errmsg":"x"})", "", 5010, 0},
    };
    for (const Case& c : cases) {
        LoopbackServer secure(Answering(200, c.body, c.headers, true), &m_tls);
        LoopbackServer plain(Answering(200, c.body, c.headers, true));
        Configure(secure, plain, false);
        TaskRunner runner;
        const LoginTaskRecord& record = RunLogin(runner);
        EXPECT_EQ(record.loginInfo.errorCode, c.error) << c.what;
        EXPECT_EQ(record.loginInfo.successMark, c.successMark) << c.what;
    }
}

TEST_F(TaskFaultTest, PictureCodeAndHeadShotFailuresKeepWhatThereWas) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "picture code and head shot failures");
    // The HTTPS server answers 404, and the plain one answers 200 with an empty body and an "sc:
    // new" header.
    LoopbackServer secure(Answering(404, "", "", false), &m_tls);
    LoopbackServer empty(Answering(200, "", "sc: new\r\n", false));
    Configure(secure, empty, false);
    auto record = MakeRecord(u"u@x.org", u"pw");
    // Seeds a three-byte picture and a token so the test can see that an empty answer replaces
    // neither.
    record->SetPicture("old", 3);
    record->captchaToken = u"oldsc";
    TaskRunner runner;
    runner.RunUntilNotified(std::make_unique<CTaskCaptcha>(std::move(record), u""),
                            M::kNotifyCaptcha);
    const LoginTaskRecord* kept = runner.Record(M::kNotifyCaptcha);
    EXPECT_EQ(std::string(kept->picture.get(), static_cast<size_t>(kept->pictureLength)), "old");
    EXPECT_EQ(kept->captchaToken, u"oldsc");
    EXPECT_EQ(kept->loginInfo.errorCode, 0);

    // Second half: the plain server now answers 404 too, so the picture request fails outright.
    LoopbackServer missing(Answering(404, "", "", false));
    Configure(secure, missing, false);
    TaskRunner failing;
    failing.RunUntilNotified(std::make_unique<CTaskCaptcha>(MakeRecord(u"u@x.org", u"pw"), u""),
                             M::kNotifyCaptcha);
    EXPECT_EQ(failing.Record(M::kNotifyCaptcha)->loginInfo.errorCode, 9999);
    EXPECT_EQ(failing.Record(M::kNotifyCaptcha)->pictureLength, 0);
    LoginResultInfo account;
    account.orbZid = u"7";
    failing.RunToEnd(std::make_unique<CTaskHeadShot>(account, u""));
    // Sequence holds every post of this runner and the picture-code notification is among them, so
    // the single "n503" is that one and the failed head shot posted nothing.
    EXPECT_EQ(failing.Sequence(), std::vector<std::string>{"n503"});
    // One request from the picture-code task and one from the head shot reached the plain server.
    EXPECT_EQ(missing.Requests().size(), 2u);
}

TEST_F(TaskFaultTest, LoginThatFailsWithAStatusEndsWithoutReport) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "404");
    // Reports would be sent if asked, so the zero connections below show that a status failure
    // causes no report at all.
    nimbo::test::ScopedEnvironment policy("NIMBO_MESSAGEBOX_ANSWER", "yes");
    LoopbackServer secure(Answering(404, "gone", "", true), &m_tls);
    LoopbackServer plain(Answering(404, "gone", "", true));
    Configure(secure, plain, true);
    TaskRunner runner;
    const LoginTaskRecord& record = RunLogin(runner);
    EXPECT_EQ(record.loginInfo.errorCode, 9999);
    EXPECT_EQ(record.loginInfo.successMark, 0);
    EXPECT_EQ(m_reports.Connections(), 0);
}

// The stored record asks for plain HTTP and both servers answer "vt: 1", a number that does not
// match the request.
TEST_F(TaskFaultTest, CookieCheckWithWrongCheckNumberIsResentOverHttpsThenRefused) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "cookie check vt");
    nimbo::test::ScopedEnvironment policy("NIMBO_MESSAGEBOX_ANSWER", "yes");
    LoopbackServer secure(Answering(200, "errno=0", "vt: 1\r\n" + std::string(kCookies), false),
                          &m_tls);
    LoopbackServer plain(Answering(200, "errno=0", "vt: 1\r\n" + std::string(kCookies), false));
    Configure(secure, plain, true);
    TaskRunner runner;
    const LoginTaskRecord& record = RunCookieCheck(runner, 0);
    // One refused plain answer leads to one HTTPS resend, which is refused in turn, ending with
    // 9995 and the record marked secure.
    EXPECT_EQ(plain.Requests().size(), 1u);
    EXPECT_EQ(secure.Requests().size(), 1u);
    EXPECT_EQ(record.loginInfo.errorCode, 9995);
    EXPECT_EQ(record.secure, 1);
    EXPECT_EQ(record.loginInfo.qt, u"Q=oldq\r\nT=oldt");
    // A fresh fixture's report server has no earlier requests, so first is 0; each refused answer
    // gives one report.
    const std::vector<std::string> reports = Reports(0, 2);
    ASSERT_EQ(reports.size(), 2u);
    for (const std::string& report : reports) {
        EXPECT_NE(report.find("LoginEnro_AuthLogin"), std::string::npos);
        // The stored cookies appear in each report as the form body, with the CR-LF of qt turned
        // into '&'.
        EXPECT_NE(report.find("\r\nQ=oldq&T=oldt\r\n"), std::string::npos);
    }
}

TEST_F(TaskFaultTest, CookieCheckWithoutSetCookieKeepsTheStoredCookies) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "cookie check without cookies");
    // A form-encoded answer with no Set-Cookie header; only head_url is taken from it.
    LoopbackServer secure(Answering(200, "errno=0&head_url=http://h/p.png", "", true), &m_tls);
    LoopbackServer plain(Answering(200, "errno=0&head_url=http://h/p.png", "", true));
    Configure(secure, plain, false);
    TaskRunner runner;
    const LoginTaskRecord& record = RunCookieCheck(runner, 0);
    EXPECT_EQ(plain.Connections(), 0);
    ASSERT_EQ(secure.Requests().size(), 1u);
    // The POST body is the stored cookies in form encoding.
    EXPECT_NE(secure.Requests()[0].find("\r\n\r\nQ=oldq&T=oldt"), std::string::npos);
    EXPECT_EQ(record.loginInfo.errorCode, 0);
    EXPECT_EQ(record.loginInfo.qt, u"Q=oldq\r\nT=oldt");
    EXPECT_EQ(record.headPictureUrl, u"http://h/p.png");
    EXPECT_EQ(m_reports.Connections(), 0);
}

// The two exchanges speak as the transfer objects do: HTTP/1.0, with their own header lines only.
TEST_F(TaskFaultTest, TheLoginGetAndTheCookieCheckPostAreSentByteForByte) {
    // Both exchanges run on one runner with fallback off, so both land on the HTTPS server, login
    // first.
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "bytes on the wire");
    LoopbackServer secure(Answering(200, kLoginAnswer, kCookies, true), &m_tls);
    LoopbackServer plain(Answering(200, kLoginAnswer, kCookies, true));
    Configure(secure, plain, false);
    TaskRunner runner;
    RunLogin(runner);
    RunCookieCheck(runner, 1);
    ASSERT_EQ(secure.Requests().size(), 2u);
    // The Host header carries the loopback address and the server's port.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(secure.Port()) + "\r\n";

    const std::string login = secure.Requests()[0];
    // The exact header set and order for the login GET; "Connection:close" has no space after the
    // colon.
    EXPECT_EQ(login, "GET " + RequestTarget(login) + " HTTP/1.0\r\n" + host +
                         "Accept: */*\r\n"
                         "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"
                         "Connection:close\r\n\r\n");
    EXPECT_EQ(RequestTarget(login).rfind("/intf.php?method=UserIntf.login&username=u@x.org&", 0),
              0u);

    const std::string check = secure.Requests()[1];
    // The Content-Length is 13 because "Q=oldq&T=oldt" is 6 + 1 + 6 bytes.
    EXPECT_EQ(check, "POST " + RequestTarget(check) + " HTTP/1.0\r\n" + host +
                         "User-Agent: " + kOpenUrlAgent +
                         "\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\n"
                         "Content-Length: 13\r\n\r\n"
                         "Q=oldq&T=oldt");
    // The prefix ends at "vt=", so the check number is the value that follows.
    EXPECT_EQ(RequestTarget(check).rfind("/checkpwc.php?&from=nimbo&v=HTTP/1.0&head_type=s&vt=", 0),
              0u);
}

// Every byte resets the idle limit; the deadline of the whole exchange still ends it.
TEST_F(TaskFaultTest, AServerThatTricklesCannotKeepALoginPastTheExchangeDeadline) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "trickling server");
    // Promises 1000 bytes but sends one every 500 ms, up to 200 times (about 100 s) or until a
    // send fails.
    LoopbackServer trickling([](LoopbackConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) {
            return;
        }
        connection.Send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n");
        for (int i = 0; i < 200 && connection.Send("x"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    // Only the plain account server is set, with a 40 s receive timeout that single bytes every
    // 500 ms never exceed and a 2 s deadline for the whole exchange.
    m_folder.Configure(
        "[Servers]\nAccountServerPlain=" + trickling.Url("") +
        "\nReportServer=" + m_reports.Url("") +
        "\n[Network]\nAllowHttpFallback=1\nReceiveTimeoutMs=40000\nExchangeDeadlineMs=2000\n");
    TaskRunner runner;
    const LoginTaskRecord& record = RunLogin(runner, 0);
    EXPECT_EQ(trickling.Requests().size(), 1u);
    // The deadline ends the login as a failure long before the 30 s watchdog.
    EXPECT_EQ(record.loginInfo.errorCode, 9999);
}

}  // namespace
