// One request/answer exchange on a libcurl easy handle that CHttpRequestRunner has set up (URL,
// method, headers, body). It keeps the status line and headers of the final answer, the body up
// to a limit, and optionally the raw request headers as sent, and tells apart where a failure
// happened: before an answer arrived, or while its body was read. Lives on the thread that runs
// it; the only thing it shares is the stop flag, which it reads and, at the size limit, sets.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CHttpExchange {
public:
    struct Options {
        // An answer longer than this is abandoned: the stop flag is set and the body dropped.
        size_t bodyLimit = static_cast<size_t>(-1);
        // Set, the exchange is abandoned at its next check; may be null.
        std::atomic<int>* stopFlag = nullptr;
        // Keep the request's header block as libcurl sent it.
        bool keepRequestHeaders = false;
    };

    explicit CHttpExchange(const Options& options) : m_options(options) {}
    CHttpExchange(const CHttpExchange&) = delete;
    CHttpExchange& operator=(const CHttpExchange&) = delete;

    // Runs the exchange. The body of a final answer other than 200 is not read. An exchange idle
    // for longer than the handle's idle limit (SetIdleTimeout) ends with CURLE_OPERATION_TIMEDOUT.
    CURLcode Perform(CURL* handle);

    // The headers of a final answer (not an interim one, not a redirect being followed) arrived.
    bool HasAnswer() const { return m_hasAnswer; }
    int Status() const { return m_status; }
    // The status a proxy gave to a tunnel request, when it refused one (403, 407); else 0.
    int ProxyRefusal() const { return m_proxyRefusal; }
    // The server answered with something that has no readable status line.
    bool StatusUnreadable() const { return m_statusUnreadable; }
    bool BodyTooLarge() const { return m_bodyTooLarge; }
    bool Stopped() const { return m_stopped; }

    // The first value of a header of the final answer (names compared without case); false when
    // the answer has no such header.
    bool FindHeader(std::string_view name, std::string& value) const;
    std::vector<std::string> HeaderValues(std::string_view name) const;
    // The Content-Length the answer announced, or -1.
    long long ContentLength() const;

    std::string& Body() { return m_body; }
    const std::string& RawRequestHeaders() const { return m_rawRequestHeaders; }
    // The final answer's status line and headers, each line ending with CR LF, then an empty line.
    const std::string& RawResponseHeaders() const { return m_rawResponseHeaders; }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* self);
    static int OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded);

    bool ReadHeaderLine(std::string_view line);
    bool ReadBody(std::string_view data);
    void ReadRequestHeaders(std::string_view data);
    bool IsFollowedRedirect() const;
    bool StopRequested() const;
    // False when the exchange has been idle too long or was stopped.
    bool KeepGoing(curl_off_t moved);
    void Finish(CURL* handle, CURLcode result);

    Options m_options;
    CURL* m_handle = nullptr;
    int m_idleLimitMs = 0;
    curl_off_t m_moved = 0;
    std::chrono::steady_clock::time_point m_lastActivity;
    bool m_idleTimedOut = false;
    int m_status = 0;
    int m_proxyRefusal = 0;
    bool m_hasAnswer = false;
    bool m_statusUnreadable = false;
    bool m_bodyTooLarge = false;
    bool m_stopped = false;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    std::string m_rawRequestHeaders;
    std::string m_rawResponseHeaders;
};
