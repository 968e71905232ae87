/*
 * Drives one libcurl easy transfer for the account tasks and turns its outcome into a status, a
 * completeness flag and a reason in plain words. Run calls RunOnce, which resets the kept state,
 * builds a new CHttpExchange and handle, and sets every option before Perform. After a 403 or 407,
 * when the probe is allowed and passes, RunOnce runs again on a new connection. Perform takes the
 * status from the exchange, and DescribeFailure fills in the reason. The header accessors read
 * whichever CHttpExchange the last run created.
 */
#include "tasks/AccountExchange.h"

#include <algorithm>

#include "common/CurlHandles.h"
#include "common/HttpConnection.h"
#include "common/HttpProxyProbe.h"
#include "common/HttpUrl.h"
#include "nimbo/Strings.h"

namespace {

bool Set(CURL* handle, CURLoption option, long value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

bool IsProxyRefusal(int status) {
    return status == 403 || status == 407;
}

}  // namespace

bool CAccountExchange::Run(const Request& request) {
    // The first attempt may reuse a pooled connection. Only the retry sets CURLOPT_FRESH_CONNECT,
    // so the connection that carried the refusal is not reused.
    const bool done = RunOnce(request, false);
    if (!done && request.proxyProbe && IsProxyRefusal(m_status) &&
        RunProxyProbe(request.settings)) {
        return RunOnce(request, true);
    }
    return done;
}

bool CAccountExchange::RunOnce(const Request& request, bool fresh) {
    // Resetting first means that a run which stops at the URL check keeps no status, flag or
    // reason from the previous run.
    m_status = kNoAnswer;
    m_complete = false;
    m_failure.clear();
    CHttpExchange::Options options;
    options.bodyLimit = request.bodyLimit;
    options.keepRequestHeaders = true;
    // A new exchange per run drops the previous body and headers. The member is replaced rather
    // than reset, so it is never null.
    m_exchange = std::make_unique<CHttpExchange>(options);

    HttpUrl url;
    if (!HttpUrl::SplitOrHttp(nimbo::WideToUtf8(request.url), url) || !url.IsHttp() ||
        url.host.empty()) {
        m_status = kBadUrl;
        m_failure = "the server address is not valid: " + nimbo::WideToUtf8(request.url);
        return false;
    }
    if (request.forceHttps) {
        url.MakeSecure();
    }
    CurlEasyPtr handle = MakeCurlEasy();
    CCurlHeaderList headers;
    // The chain stops at the first option that fails. The empty "Expect:" line stops libcurl from
    // adding its own Expect: 100-continue header to a POST.
    bool ready = handle != nullptr && SetConnectionOptions(handle.get(), url, request.settings) &&
                 SetConnectTimeout(handle.get(), request.settings.connectTimeoutMs) &&
                 SetIdleTimeout(handle.get(), std::max(request.settings.sendTimeoutMs,
                                                       request.settings.receiveTimeoutMs)) &&
                 Set(handle.get(), CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L) &&
                 Set(handle.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) &&
                 headers.Append("Expect:");
    if (ready && !request.agent.empty()) {
        ready =
            curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, request.agent.c_str()) == CURLE_OK;
    }
    for (const std::string& line : request.headers) {
        ready = ready && headers.Append(line);
    }
    // The header list lives in this scope until Perform returns, which libcurl needs because it
    // keeps the list pointer rather than a copy.
    ready = ready && curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.Get()) == CURLE_OK;
    if (ready && request.post) {
        // libcurl does not copy POSTFIELDS, so request.body must outlive the transfer, which it
        // does because Perform runs below with the same request. The explicit size lets the body
        // hold zero bytes.
        ready =
            Set(handle.get(), CURLOPT_POST, 1L) &&
            curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK &&
            curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size())) == CURLE_OK;
    } else if (ready) {
        ready = Set(handle.get(), CURLOPT_HTTPGET, 1L);
    }
    if (!ready) {
        m_status = kNoHandle;
        m_failure = "the request could not be set up";
        return false;
    }
    return Perform(handle.get(), url, request);
}

bool CAccountExchange::Perform(CURL* handle, const HttpUrl& url, const Request& request) {
    const CURLcode performed = m_exchange->Perform(handle);
    // The status comes from the first source that applies: a real answer, then a proxy's refusal
    // code, then 0 for a status that could not be read. When none applies, the status stays
    // kNoAnswer.
    if (m_exchange->HasAnswer()) {
        m_status = m_exchange->Status();
    } else if (m_exchange->ProxyRefusal() != 0) {
        m_status = m_exchange->ProxyRefusal();
    } else if (m_exchange->StatusUnreadable()) {
        m_status = 0;
    }
    // A 200 still fails when the exchange was stopped or its body went past bodyLimit.
    if (m_status != 200 || m_exchange->Stopped() || m_exchange->BodyTooLarge()) {
        DescribeFailure(performed, url, request);
        return false;
    }
    const long long announced = m_exchange->ContentLength();
    // A transfer error still counts as complete when a Content-Length was announced and exactly
    // that many bytes arrived. When no length was announced (a negative value), only CURLE_OK
    // makes the answer complete.
    m_complete = performed == CURLE_OK ||
                 (announced >= 0 && m_exchange->Body().size() == static_cast<size_t>(announced));
    if (!m_complete) {
        DescribeFailure(performed, url, request);
    }
    return m_complete;
}

void CAccountExchange::DescribeFailure(CURLcode performed, const HttpUrl& url,
                                       const Request& request) {
    const std::string server = url.host + ":" + std::to_string(url.port);
    const std::string caFile = request.settings.caFile.empty()
                                   ? std::string("the system's certificates")
                                   : nimbo::WideToUtf8(request.settings.caFile);
    // Any positive status is reported as a status, including a 200 refused for its body. A status
    // of 0 or a negative code falls through to the libcurl result.
    if (m_status > 0) {
        m_failure = server + " answered with HTTP status " + std::to_string(m_status);
    } else if (performed == CURLE_SSL_CACERT_BADFILE) {
        m_failure = "the CA file cannot be read or holds no certificate: " + caFile;
    } else if (performed == CURLE_PEER_FAILED_VERIFICATION) {
        m_failure = "the certificate of " + server + " is not trusted by " + caFile;
    } else if (performed == CURLE_COULDNT_RESOLVE_HOST) {
        m_failure = "the server's host name is unknown: " + url.host;
    } else if (performed == CURLE_COULDNT_CONNECT) {
        m_failure = "no connection to " + server;
    } else if (performed == CURLE_OPERATION_TIMEDOUT) {
        m_failure = server + " did not answer in time";
    } else {
        m_failure = "the exchange with " + server + " failed: " + curl_easy_strerror(performed);
    }
}

std::vector<std::string> CAccountExchange::HeaderValues(std::string_view name) const {
    return m_exchange->HeaderValues(name);
}

// FindHeader leaves the value empty when the header is missing, so an empty result does not tell a
// missing header from an empty one; HasHeader does.
std::string CAccountExchange::HeaderValue(std::string_view name) const {
    std::string value;
    m_exchange->FindHeader(name, value);
    return value;
}

bool CAccountExchange::HasHeader(std::string_view name) const {
    std::string value;
    return m_exchange->FindHeader(name, value);
}
