/*
 * Runs a described request through libcurl and reduces the result to an Outcome with a readable
 * failure text. Run makes a handle. Attempt sets the time-outs, URL, connection and request, and
 * Perform hands them to a CHttpExchange and classifies the result. On a 403 or 407 with proxyProbe
 * set, a nested runner probes, and the request is retried once on the reset handle over a fresh
 * connection. Start must precede each attempt: it clears the state and replaces the exchange whose
 * headers and body the accessors read. Describe writes m_failure last.
 */
#include "common/HttpRequestRunner.h"

#include "common/CurlHandles.h"
#include "common/HttpConnection.h"
#include "common/HttpErrors.h"
#include "common/HttpExchange.h"
#include "nimbo/Strings.h"
#include "nimbo/WinError.h"

namespace {

// What a proxy that wants credentials answers.
bool IsRefusalStatus(int status) {
    return status == 403 || status == 407;
}

}  // namespace

CHttpRequestRunner::CHttpRequestRunner()
    : m_exchange(std::make_unique<CHttpExchange>(CHttpExchange::Options{})) {}

CHttpRequestRunner::~CHttpRequestRunner() = default;

CHttpRequestRunner::Outcome CHttpRequestRunner::Run(const Request& request) {
    Start(request);
    CurlEasyPtr handle = MakeCurlEasy();
    if (!handle) {
        m_outcome = Outcome::NoHandle;
    } else {
        m_outcome = Attempt(handle.get(), request, false);
        // A proxy that asked for credentials gets one more chance once the probe passes it.
        if (request.proxyProbe && IsProxyRefusal() && ProbePasses(request.settings)) {
            // The reset clears every option, callbacks and post fields included, so Attempt sets
            // them all again; Start drops the refused answer.
            curl_easy_reset(handle.get());
            Start(request);
            // A fresh connection keeps the retry off the connection that was refused.
            m_outcome = Attempt(handle.get(), request, true);
        }
    }
    Describe(request);
    return m_outcome;
}

void CHttpRequestRunner::Start(const Request& request) {
    m_status = 0;
    m_transportCode = CURLE_OK;
    m_systemError = ERROR_SUCCESS;
    m_failure.clear();
    // Reset so that a failure before the URL is split does not describe the previous URL.
    m_url = HttpUrl();
    m_sentBody.clear();
    CHttpExchange::Options options;
    options.bodyLimit = request.bodyLimit;
    options.stopFlag = request.stopFlag;
    options.keepRequestHeaders = request.keepRequestHeaders;
    m_exchange = std::make_unique<CHttpExchange>(options);
}

// On libcurl the connection is made when the request is sent; before that it is only described.
CHttpRequestRunner::Outcome CHttpRequestRunner::Attempt(CURL* handle, const Request& request,
                                                        bool fresh) {
    if (!SetTimeouts(handle, request.settings, request.reportTimeouts)) {
        return Outcome::NoConnection;
    }
    if (!HttpUrl::SplitOrHttp(nimbo::WideToUtf8(request.url), m_url)) {
        return Outcome::BadUrl;
    }
    // URLs that IsHttp rejects and URLs without a host end here.
    if (!m_url.IsHttp() || m_url.host.empty()) {
        return Outcome::NotHttp;
    }
    if (request.forceHttps) {
        // Applied after the split, so the flag overrides the URL's own scheme.
        m_url.MakeSecure();
    }
    if (!SetConnectionOptions(handle, m_url, request.settings) ||
        !SetCurlOption(handle, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L)) {
        return Outcome::NoConnection;
    }
    // libcurl reads the header list during the transfer, so it must live in this frame until
    // Perform returns.
    CCurlHeaderList headers;
    if (!SetRequest(handle, request, headers)) {
        // Emptied so that a request that is only partly set up keeps no body.
        m_sentBody.clear();
        return Outcome::NoRequest;
    }
    return Perform(handle, request);
}

// The verb, the version, the agent, the header lines and the body. libcurl sends the body from
// where it lies, without a copy, so it stays in m_sentBody until the next attempt.
bool CHttpRequestRunner::SetRequest(CURL* handle, const Request& request,
                                    CCurlHeaderList& headers) {
    std::vector<std::string> lines;
    if (request.compose) {
        request.compose(lines, m_sentBody);
    } else {
        lines = request.headers;
        m_sentBody = request.body;
    }
    // A GET sends no body, even when one was composed or given.
    if (!request.post) {
        m_sentBody.clear();
    }
    bool ready = request.post ? SetCurlOption(handle, CURLOPT_POST, 1L)
                              : SetCurlOption(handle, CURLOPT_HTTPGET, 1L);
    if (ready && request.http10) {
        ready =
            SetCurlOption(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    }
    if (ready && !request.agent.empty()) {
        ready = SetCurlOption(handle, CURLOPT_USERAGENT, request.agent.c_str());
    }
    for (const std::string& line : lines) {
        ready = ready && headers.Append(line);
    }
    // An empty "Expect:" line removes libcurl's "Expect: 100-continue", so the body goes out
    // without waiting for an interim answer.
    ready = ready && headers.Append("Expect:") &&
            SetCurlOption(handle, CURLOPT_HTTPHEADER, headers.Get());
    if (ready && request.post) {
        // Since only a pointer is given, m_sentBody must not change until the exchange ends; the
        // explicit size lets zero bytes in the body be sent.
        ready = SetCurlOption(handle, CURLOPT_POSTFIELDS, m_sentBody.data()) &&
                SetCurlOption(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(m_sentBody.size()));
    }
    return ready;
}

CHttpRequestRunner::Outcome CHttpRequestRunner::Perform(CURL* handle, const Request& request) {
    CHttpExchange& exchange = *m_exchange;
    m_transportCode = exchange.Perform(handle);
    m_systemError = HttpSystemError(m_transportCode, handle);
    // Without a final answer, the status is the proxy's refusal (403 or 407) or 0.
    m_status = exchange.HasAnswer() ? exchange.Status() : exchange.ProxyRefusal();
    // Checked before Stopped, because ReadBody sets the stop flag at the limit, and that would
    // otherwise read as a stop.
    if (exchange.BodyTooLarge()) {
        return Outcome::TooLarge;
    }
    // The flag is read again here, so a stop set as the exchange ended is still reported as
    // Stopped.
    if (exchange.Stopped() || (request.stopFlag != nullptr && request.stopFlag->load() != 0)) {
        return Outcome::Stopped;
    }
    if (!exchange.HasAnswer()) {
        if (exchange.ProxyRefusal() != 0) {
            return Outcome::Status;
        }
        return exchange.StatusUnreadable() ? Outcome::Unreadable : Outcome::NotSent;
    }
    if (m_status != 200) {
        return Outcome::Status;
    }
    if (m_transportCode == CURLE_OK) {
        return Outcome::Complete;
    }
    // After a 200 with a transport error, a body that matches the announced length counts as
    // complete: Content-Length 5120 with 5120 bytes gives CompleteAtLength. With no Content-Length
    // the result is BodyCut.
    const long long announced = exchange.ContentLength();
    return announced >= 0 && exchange.Body().size() == static_cast<size_t>(announced)
               ? Outcome::CompleteAtLength
               : Outcome::BodyCut;
}

bool CHttpRequestRunner::IsProxyRefusal() const {
    // Covers a proxy's tunnel refusal and a server's own 403 or 407 alike.
    return m_outcome == Outcome::Status && IsRefusalStatus(m_status);
}

// There is no proxy-credentials dialog on this platform, so a refusal is final, as when the user
// declines to retry. The probe sends nothing of its own but its agent name, in libcurl's version.
bool CHttpRequestRunner::ProbePasses(const HttpSettings& settings) {
    Request probe;
    probe.url = settings.probeUrl;
    probe.agent = kTransferAgent;
    probe.http10 = false;
    probe.bodyLimit = 0;  // the status is the whole answer
    probe.settings = settings;
    CHttpRequestRunner runner;
    // An answer without a readable status counts as passing, as in RunProxyProbe.
    if (runner.Run(probe) == Outcome::Unreadable) {
        return true;
    }
    // Otherwise the probe passes only with a final answer whose status is neither 403 nor 407.
    return runner.Answered() && !IsRefusalStatus(runner.Status());
}

void CHttpRequestRunner::Describe(const Request& request) {
    const std::string server = m_url.host + ":" + std::to_string(m_url.port);
    const std::string caFile = request.settings.caFile.empty()
                                   ? std::string("the system's certificates")
                                   : nimbo::WideToUtf8(request.settings.caFile);
    // The first branch that matches wins; a status above 0 comes before any transport code, so a
    // proxy refusal is described by its status.
    if (Delivered()) {
        m_failure.clear();
    } else if (m_outcome == Outcome::BadUrl || m_outcome == Outcome::NotHttp) {
        m_failure = "the server address is not valid: " + nimbo::WideToUtf8(request.url);
    } else if (m_outcome == Outcome::NoHandle || m_outcome == Outcome::NoConnection ||
               m_outcome == Outcome::NoRequest) {
        m_failure = "the request could not be set up";
    } else if (m_status > 0) {
        m_failure = server + " answered with HTTP status " + std::to_string(m_status);
    } else if (m_transportCode == CURLE_SSL_CACERT_BADFILE) {
        m_failure = "the CA file cannot be read or holds no certificate: " + caFile;
    } else if (m_transportCode == CURLE_PEER_FAILED_VERIFICATION) {
        m_failure = "the certificate of " + server + " is not trusted by " + caFile;
    } else if (m_transportCode == CURLE_COULDNT_RESOLVE_HOST) {
        m_failure = "the server's host name is unknown: " + m_url.host;
    } else if (m_transportCode == CURLE_COULDNT_CONNECT) {
        m_failure = "no connection to " + server;
    } else if (m_transportCode == CURLE_OPERATION_TIMEDOUT) {
        m_failure = server + " did not answer in time";
    } else {
        m_failure =
            "the exchange with " + server + " failed: " + curl_easy_strerror(m_transportCode);
    }
}

std::string& CHttpRequestRunner::Body() {
    // The accessors read the current exchange, so after a retry they show the retry's answer.
    return m_exchange->Body();
}

bool CHttpRequestRunner::FindHeader(std::string_view name, std::string& value) const {
    return m_exchange->FindHeader(name, value);
}

std::string CHttpRequestRunner::HeaderValue(std::string_view name) const {
    std::string value;
    // A missing header gives an empty string, indistinguishable from an empty value.
    m_exchange->FindHeader(name, value);
    return value;
}

std::vector<std::string> CHttpRequestRunner::HeaderValues(std::string_view name) const {
    return m_exchange->HeaderValues(name);
}

const std::string& CHttpRequestRunner::RawRequestHeaders() const {
    return m_exchange->RawRequestHeaders();
}

const std::string& CHttpRequestRunner::RawResponseHeaders() const {
    return m_exchange->RawResponseHeaders();
}
