// HTTPS through the engine: peers are checked against the configured CA and their host names,
// and an HTTPS exchange is redirected to plain HTTP only when the settings allow it.
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "LoopbackServer.h"
#include "TestCertificates.h"
#include "Watchdog.h"
#include "common/HttpOpenUrl.h"
#include "nimbo/Strings.h"

using namespace std::chrono_literals;
using nimbo::test::Answering;
using nimbo::test::CallbackRecord;
using nimbo::test::DailyLogWatch;
using nimbo::test::DiagLogFolder;
using nimbo::test::HttpAnswer;
using nimbo::test::LoopbackConnection;
using nimbo::test::LoopbackServer;
using nimbo::test::LoopbackTls;
using nimbo::test::RecordExpTransfer;
using nimbo::test::RecordTransfer;
using nimbo::test::RequestTarget;
using nimbo::test::TempDir;
using nimbo::test::TestAuthority;
using nimbo::test::TestSettings;
using nimbo::test::Watchdog;

// Two separate authorities are created: certificates from m_trusted are accepted, and those from
// m_other must not be. SetUp stops a test if either failed to generate.
class HttpTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_trusted.Valid());
        ASSERT_TRUE(m_other.Valid());
    }

    // Only the trusted authority's CA file is configured, so m_other stays untrusted.
    HttpSettings Trusting() const {
        HttpSettings settings = TestSettings();
        settings.caFile = nimbo::Utf8ToWide(m_trusted.CaFile());
        return settings;
    }

    // HttpThreadProc runs on the calling thread, so the record is filled when it returns.
    // withField adds the form field t, which makes the transfer a form post.
    static CallbackRecord Transfer(const std::string& url, const HttpSettings& settings,
                                   bool withField = false) {
        CallbackRecord record;
        auto transfer =
            CHttpTransferEx::Create(nimbo::Utf8ToWide(url).c_str(), RecordTransfer, &record);
        transfer->SetSettings(settings);
        if (withField) {
            transfer->AddFormField(u"t", u"Q=1&T=2");
        }
        CHttpTransferEx::HttpThreadProc(transfer.get());
        return record;
    }

    // Same pattern as Transfer, but the callback receives its code through a pointer.
    static CallbackRecord ExpTransfer(const std::string& url, const HttpSettings& settings) {
        CallbackRecord record;
        auto transfer =
            CHttpExpTransferEx::Create(nimbo::Utf8ToWide(url).c_str(), RecordExpTransfer, &record);
        transfer->SetSettings(settings);
        CHttpExpTransferEx::HttpThreadProc(transfer.get());
        return record;
    }

    // m_folder is declared first so it is constructed before the two authorities, whose
    // initializers use its path.
    TempDir m_folder;
    TestAuthority m_trusted{m_folder.Path(), "trusted"};
    TestAuthority m_other{m_folder.Path(), "other"};
};

TEST_F(HttpTlsTest, TransfersAcceptACertificateTheConfiguredCaSigned) {
    Watchdog watchdog(20s, "trusted transfer");
    const LoopbackTls tls = m_trusted.Issue("server", "IP:127.0.0.1");
    LoopbackServer server(Answering(HttpAnswer(200, "secure")), &tls);
    const CallbackRecord post = Transfer(server.Url("/upload.php"), Trusting(), true);
    EXPECT_EQ(post.calls, 1);
    EXPECT_EQ(post.code, 200);
    EXPECT_EQ(post.data, "secure");
    const CallbackRecord exp = ExpTransfer(server.Url("/ucenter"), Trusting());
    EXPECT_EQ(exp.code, CHttpExpTransferEx::kSuccess);
    ASSERT_EQ(server.Requests().size(), 2u);
    // The first request must carry the field as a multipart part with the name "t".
    EXPECT_NE(server.Requests()[0].find("name=\"t\"\r\n\r\nQ=1&T=2\r\n"), std::string::npos);
}

// A certificate the engine must refuse, and the system error its log names.
struct RefusedCase {
    const char* name;
    bool otherCa;
    const char* subjectAltNames;
    // The code expected in both the daily log and the diagnostic log for this refusal.
    int systemError;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& refused) {
    return out << refused.name;
}

class HttpTlsRefusalTest : public HttpTlsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(HttpTlsRefusalTest, NothingIsSentToAPeerThatFailsItsCheck) {
    Watchdog watchdog(30s, GetParam().name);
    const RefusedCase& refused = GetParam();
    const LoopbackTls tls =
        (refused.otherCa ? m_other : m_trusted).Issue("server", refused.subjectAltNames);
    LoopbackServer server(Answering(HttpAnswer(200, "secret")), &tls);
    // Created before the transfers, so only lines from this test's refusals are searched.
    DailyLogWatch log;
    const CallbackRecord transfer = Transfer(server.Url("/upload.php"), Trusting(), true);
    EXPECT_EQ(transfer.calls, 1);
    EXPECT_EQ(transfer.code, CHttpTransferEx::kSendFailed);
    EXPECT_TRUE(transfer.dataNull);
    EXPECT_EQ(ExpTransfer(server.Url("/ucenter"), Trusting()).code,
              CHttpExpTransferEx::kSendFailed);
    EXPECT_NE(log.NewLines().find("HttpSendRequest failed, GetLastError = " +
                                  std::to_string(refused.systemError) + "\r\n"),
              std::string::npos);

    // The diagnostic log is enabled only after the two transfers, so its lines come from OpenUrl
    // alone.
    DiagLogFolder diagLog;
    diagLog.Enable(2);
    OpenUrlRequest request;
    request.url = nimbo::Utf8ToWide(server.Url("/intf.php"));
    request.https = true;
    EXPECT_FALSE(OpenUrl(request, Trusting()));
    EXPECT_NE(diagLog.Lines().find("]OpenUrl失败：url(" + server.Url("/intf.php") +
                                   ")，lasterror(" + std::to_string(refused.systemError) + ")！"),
              std::string::npos)
        << diagLog.Lines();
    // An empty request list proves that no refused path sent a single request to the server.
    EXPECT_TRUE(server.Requests().empty());
}

// OtherCa uses a correct name from the untrusted authority. WrongName is trusted but names another
// host than 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Refused, HttpTlsRefusalTest,
                         ::testing::Values(RefusedCase{"OtherCa", true, "IP:127.0.0.1", 12045},
                                           RefusedCase{"WrongName", false, "DNS:elsewhere.example",
                                                       12038}),
                         [](const auto& info) { return std::string(info.param.name); });

// The HTTPS flag makes the form post speak TLS, whatever scheme the URL names.
TEST_F(HttpTlsTest, OpenUrlWithTheHttpsFlagSpeaksTls) {
    Watchdog watchdog(20s, "open url over tls");
    const LoopbackTls tls = m_trusted.Issue("server", "IP:127.0.0.1");
    LoopbackServer server(Answering(HttpAnswer(200, "{\"key\":\"a2V5\"}", "API-RESULT: 1\r\n")),
                          &tls);
    // The first URL is the TLS server's own; the second is the same address written with http.
    // request.https must force TLS in both cases.
    for (const std::string& url :
         {server.Url("/intf.php"),
          "http://127.0.0.1:" + std::to_string(server.Port()) + "/intf.php"}) {
        SCOPED_TRACE(url);
        OpenUrlRequest request;
        request.url = nimbo::Utf8ToWide(url);
        request.https = true;
        request.params = {{u"a", u"thirdkey"}};
        EXPECT_TRUE(OpenUrl(request, Trusting()));
        EXPECT_EQ(request.responseBody, "{\"key\":\"a2V5\"}");
        EXPECT_EQ(request.responseHeaders[u"API-RESULT"], u"1");
    }
}

class HttpTlsRedirectTest : public HttpTlsTest, public ::testing::WithParamInterface<bool> {};

// The TLS server answers 302, pointing at the plain server. With fallback allowed the transfer
// follows it and gets 200; otherwise it fails, and the plain server receives nothing.
TEST_P(HttpTlsRedirectTest, RedirectToPlainHttpOnlyWhenFallbackIsAllowed) {
    Watchdog watchdog(20s, "redirect to http");
    const bool allowed = GetParam();
    LoopbackServer plain(Answering(HttpAnswer(200, "in the clear")));
    const LoopbackTls tls = m_trusted.Issue("server", "IP:127.0.0.1");
    const std::string target = plain.Url("/final");
    LoopbackServer secure(Answering(HttpAnswer(302, "", "Location: " + target + "\r\n")), &tls);
    HttpSettings settings = Trusting();
    settings.allowHttpFallback = allowed;
    const CallbackRecord record = Transfer(secure.Url("/first"), settings);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.code, allowed ? 200 : CHttpTransferEx::kSendFailed);
    EXPECT_EQ(plain.Requests().size(), allowed ? 1u : 0u);
}

// The parameter is turned into the names Allowed and Refused for the test list.
INSTANTIATE_TEST_SUITE_P(Fallback, HttpTlsRedirectTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Allowed" : "Refused"; });
