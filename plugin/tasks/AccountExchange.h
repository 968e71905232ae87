// One HTTP exchange of the account tasks, run on the calling thread: a GET, or a POST of a
// preformatted form body, with the task's own request headers, over HTTPS when the URL (or the
// request) says so, certificates checked against the configured CA file. It keeps every header
// of the answer, the body up to a limit, and the raw request and answer headers. After a proxy's
// refusal (403, 407) it asks the proxy probe and, when that passes, sends once more. An object
// lives on the thread that runs it; each run replaces what the last one kept.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/HttpExchange.h"
#include "common/HttpSettings.h"
#include "common/HttpUrl.h"

class CAccountExchange {
public:
    struct Request {
        std::u16string url;
        bool forceHttps = false;           // speak TLS even when the URL says "http"
        std::vector<std::string> headers;  // complete lines without CR LF
        bool post = false;
        std::string body;
        std::string agent;  // the handle's agent name; a "User-Agent" header line overrides it
        size_t bodyLimit = 0x500000;
        bool proxyProbe = true;
        HttpSettings settings;
    };

    // Failure codes of Status(): no URL that can be sent, no handle, or no answer.
    static constexpr int kBadUrl = -2;
    static constexpr int kNoHandle = -3;
    static constexpr int kNoAnswer = -4;

    // Runs the exchange; true when the answer had status 200 and its body was read to its end.
    bool Run(const Request& request);

    // The HTTP status, or a negative failure code when no answer arrived.
    int Status() const { return m_status; }
    bool Complete() const { return m_complete; }
    std::string& Body() { return m_exchange->Body(); }
    // Every value of the named answer header, in the order received (names without case).
    std::vector<std::string> HeaderValues(std::string_view name) const;
    // The first value, or empty.
    std::string HeaderValue(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // Why the last run failed, in plain words for logs and hosts (the CA file, the address, the
    // connection, the status); empty after a success.
    const std::string& FailureReason() const { return m_failure; }
    const std::string& RawRequestHeaders() const { return m_exchange->RawRequestHeaders(); }
    const std::string& RawResponseHeaders() const { return m_exchange->RawResponseHeaders(); }

private:
    bool RunOnce(const Request& request, bool fresh);
    bool Perform(CURL* handle, const HttpUrl& url, const Request& request);
    void DescribeFailure(CURLcode performed, const HttpUrl& url, const Request& request);

    int m_status = kNoAnswer;
    std::string m_failure;
    bool m_complete = false;
    // The last exchange sent; never null.
    std::unique_ptr<CHttpExchange> m_exchange =
        std::make_unique<CHttpExchange>(CHttpExchange::Options{});
};
