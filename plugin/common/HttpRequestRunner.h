// The one runner of the plug-in's HTTP requests. A run owns its libcurl handle from start to end,
// applies the time-outs, reads the URL, sets up the connection (address, TLS checks, redirects)
// and the request (verb, version, agent, header lines, body), sends it and reads the answer. It
// decides whether the body arrived whole: a connection that fails after every announced byte has
// still delivered it. After a 403 or 407, from the server or from a proxy refusing a tunnel, it
// can ask the proxy probe and send once more, on a new connection, when the probe passes. It ends
// in one Outcome that each driver maps to its own result codes, and logs nothing but the time-outs
// a request asks it to report. A runner lives on the thread that runs it, which is blocked until
// the run ends; only the request's stop flag may be set from another thread. Each run replaces
// what the last one kept.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/HttpSettings.h"
#include "common/HttpUrl.h"
#include "nimbo/WinTypes.h"

class CCurlHeaderList;
class CHttpExchange;

// The agent name of the transfer objects' requests and of the proxy probe.
inline constexpr const char* kTransferAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

class CHttpRequestRunner {
public:
    static constexpr size_t kLargestAnswer = 0x500000;

    struct Request {
        // A URL without a scheme is read as "http://" + url.
        std::u16string url;
        // Speak TLS even when the URL says "http" (to the URL's port, or 443 when it names none).
        bool forceHttps = false;
        // A POST of body, else a GET.
        bool post = false;
        // Complete lines without CR LF; libcurl's own Expect line is never sent.
        std::vector<std::string> headers;
        std::string body;
        // When set, gives each attempt its own header lines and body in place of the two above:
        // the retry after the proxy probe builds its request again.
        std::function<void(std::vector<std::string>& headers, std::string& body)> compose;
        // The handle's agent name; empty: none. A "User-Agent" header line overrides it.
        std::string agent;
        // "HTTP/1.0", else libcurl's own version.
        bool http10 = true;
        // A longer answer is dropped (TooLarge); 0 keeps no body at all.
        size_t bodyLimit = kLargestAnswer;
        // Keep the header block as it was sent (RawRequestHeaders).
        bool keepRequestHeaders = false;
        // After a 403 or 407, ask the proxy probe and, when it passes, send once more.
        bool proxyProbe = false;
        // Log each time-out at level 5 as it is set, as the account server's form post does.
        bool reportTimeouts = false;
        // Set, the exchange is abandoned at its next check; at the size limit the runner sets it.
        // May be null.
        std::atomic<int>* stopFlag = nullptr;
        HttpSettings settings;
    };

    enum class Outcome {
        // Status 200 and the body read to its end.
        Complete,
        // Status 200; the connection failed after delivering every announced byte.
        CompleteAtLength,
        // Status 200; reading the body failed short of its end.
        BodyCut,
        // Status 200; the body passed the request's limit and was dropped.
        TooLarge,
        // The stop flag was set.
        Stopped,
        // A final answer other than 200, or a proxy's refusal of the tunnel (403, 407).
        Status,
        // An answer without a status line that reads.
        Unreadable,
        // Nothing answered: no connection, the send failed, or the time-out passed first.
        NotSent,
        // The URL does not parse, even with "http://" in front.
        BadUrl,
        // The URL is not one for HTTP or HTTPS, or names no host.
        NotHttp,
        // libcurl gave no handle.
        NoHandle,
        // The time-outs or the connection settings could not be set.
        NoConnection,
        // The verb, the version, the agent, the header lines or the body could not be set.
        NoRequest,
    };

    CHttpRequestRunner();
    ~CHttpRequestRunner();
    CHttpRequestRunner(const CHttpRequestRunner&) = delete;
    CHttpRequestRunner& operator=(const CHttpRequestRunner&) = delete;

    Outcome Run(const Request& request);

    Outcome GetOutcome() const { return m_outcome; }
    // Complete, or complete by the announced length.
    bool Delivered() const {
        return m_outcome == Outcome::Complete || m_outcome == Outcome::CompleteAtLength;
    }
    // A final answer with a status arrived (or a proxy refused the tunnel), whatever became of
    // its body.
    bool Answered() const {
        return Delivered() || m_outcome == Outcome::BodyCut || m_outcome == Outcome::TooLarge ||
               m_outcome == Outcome::Status;
    }
    // The final answer's status, or the status of a proxy's refusal; 0 when none was read.
    int Status() const { return m_status; }
    // Why the exchange failed, in the system's error numbers; ERROR_SUCCESS when it did not.
    DWORD SystemError() const { return m_systemError; }
    // Why the run failed, in plain words for logs and hosts (the address, the CA file, the
    // connection, the status); empty after a complete answer.
    const std::string& FailureReason() const { return m_failure; }

    // The body of a 200 answer as far as it arrived.
    std::string& Body();
    // The first value of a header of the final answer (names compared without case); false when
    // the answer has none.
    bool FindHeader(std::string_view name, std::string& value) const;
    // The first value, or empty.
    std::string HeaderValue(std::string_view name) const;
    // Every value, in the order received.
    std::vector<std::string> HeaderValues(std::string_view name) const;
    // The header block as sent (with keepRequestHeaders) and the final answer's status line and
    // headers, each line ending with CR LF, then an empty line.
    const std::string& RawRequestHeaders() const;
    const std::string& RawResponseHeaders() const;
    // The body the last attempt sent; empty for a GET or when nothing was sent.
    std::string& SentBody() { return m_sentBody; }

private:
    void Start(const Request& request);
    Outcome Attempt(CURL* handle, const Request& request, bool fresh);
    bool SetRequest(CURL* handle, const Request& request, CCurlHeaderList& headers);
    Outcome Perform(CURL* handle, const Request& request);
    bool IsProxyRefusal() const;
    // The probe of the profile server's "/proxyerr.php": true when it answers with a status other
    // than 403 and 407, or with none that reads; false when it cannot be sent or is refused.
    static bool ProbePasses(const HttpSettings& settings);
    void Describe(const Request& request);

    Outcome m_outcome = Outcome::NotSent;
    int m_status = 0;
    CURLcode m_transportCode = CURLE_OK;
    DWORD m_systemError = 0;
    std::string m_failure;
    HttpUrl m_url;
    std::string m_sentBody;
    // The exchange of the last attempt; never null.
    std::unique_ptr<CHttpExchange> m_exchange;
};
