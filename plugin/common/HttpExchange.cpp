/*
 * Runs one libcurl exchange and sorts out what came back. Perform points libcurl's callbacks at
 * static functions, which reach the instance through the user-data pointer, runs
 * curl_easy_perform, and then Finish settles the answer state. Header lines go through
 * ReadHeaderLine, which starts afresh at each status line, so only the last answer's status and
 * headers survive. Body chunks go through ReadBody, which keeps them only for a final 200 answer
 * within the limit. KeepGoing, driven by the progress callback, watches the stop flag and an idle
 * clock; a callback that returns a short count or nonzero is how every early end is signalled to
 * libcurl.
 */
#include "common/HttpExchange.h"

#include <algorithm>
#include <charconv>

#include "common/HttpConnection.h"

namespace {

// A header line that begins with this, in any case, is a status line and opens a new answer.
constexpr std::string_view kStatusPrefix = "HTTP/";
// The empty line that closes a header block; found at the end of the kept request headers, it
// marks a request as complete.
constexpr std::string_view kBlockEnd = "\r\n\r\n";

// With four iterators std::equal is false on different lengths, so "Host" never matches
// "Hostname"; only ASCII letters are folded.
bool EqualsNoCase(std::string_view left, std::string_view right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

// Text that is all blanks gives an empty view; "  text/html\r\n" gives "text/html".
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "HTTP/1.0 200 OK": the three digits after the first blank; 0 when they are not there.
int ParseStatus(std::string_view line) {
    const size_t blank = line.find(' ');
    // Three characters must follow the blank, so "HTTP/1.1 20" gives 0.
    if (blank == std::string_view::npos || line.size() < blank + 4) {
        return 0;
    }
    int status = 0;
    const char* first = line.data() + blank + 1;
    // from_chars reads at most three characters; requiring end at first + 3 makes "HTTP/1.1 2x0"
    // give 0 rather than 2.
    const auto [end, error] = std::from_chars(first, first + 3, status);
    return error == std::errc() && end == first + 3 ? status : 0;
}

bool IsRedirect(int status) {
    // 304 is left out, so a 304 is never taken for a redirect being followed and always counts as
    // a final answer.
    return status >= 300 && status < 400 && status != 304;
}

}  // namespace

CURLcode CHttpExchange::Perform(CURL* handle) {
    m_handle = handle;
    // The limit in milliseconds; 0 or less turns the idle check in KeepGoing off.
    m_idleLimitMs = GetIdleTimeout(handle);
    // The idle clock starts here, so the time spent connecting is not counted against the first
    // progress call.
    m_lastActivity = std::chrono::steady_clock::now();
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CHttpExchange::OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    // Without this libcurl never calls the progress function, and neither the stop flag nor the
    // idle limit would be checked between chunks.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CHttpExchange::OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CHttpExchange::OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    if (m_options.keepRequestHeaders) {
        // The debug channel is the one place libcurl shows the header block it sent.
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &CHttpExchange::OnDebug);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    }
    CURLcode result = curl_easy_perform(handle);
    // An abort from KeepGoing's idle branch arrives as CURLE_ABORTED_BY_CALLBACK; it is reported
    // as a time-out so callers see it like libcurl's own. A stop keeps the abort code.
    if (result == CURLE_ABORTED_BY_CALLBACK && m_idleTimedOut) {
        result = CURLE_OPERATION_TIMEDOUT;
    }
    Finish(handle, result);
    return result;
}

void CHttpExchange::Finish(CURL* handle, CURLcode result) {
    // ReadHeaderLine leaves m_hasAnswer unset for a 3xx with Location; if the transfer still ended
    // cleanly with a status, libcurl did not follow it, and that 3xx was the last answer.
    if (!m_hasAnswer && result == CURLE_OK && m_status != 0) {
        m_hasAnswer = true;  // a redirect libcurl chose not to follow is the answer
    }
    if (m_hasAnswer) {
        return;
    }
    long connectCode = 0;
    // The proxy's status for a tunnel request; read only when no final answer arrived.
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode == 403 || connectCode == 407) {
        m_proxyRefusal = static_cast<int>(connectCode);
    }
    // A server that replied without a readable status line, for example with non-HTTP data, leaves
    // m_status at 0 and makes libcurl report one of these two codes.
    m_statusUnreadable = m_status == 0 && (result == CURLE_WEIRD_SERVER_REPLY ||
                                           result == CURLE_UNSUPPORTED_PROTOCOL);
}

// libcurl passes one whole header line per call; returning anything but the byte count aborts the
// transfer, which is how a failed answer is cut off before its body.
size_t CHttpExchange::OnHeader(char* data, size_t size, size_t count, void* self) {
    const size_t bytes = size * count;
    return static_cast<CHttpExchange*>(self)->ReadHeaderLine(std::string_view(data, bytes)) ? bytes
                                                                                            : 0;
}

// As for headers, returning 0 stops the transfer with a write error.
size_t CHttpExchange::OnBody(char* data, size_t size, size_t count, void* self) {
    const size_t bytes = size * count;
    return static_cast<CHttpExchange*>(self)->ReadBody(std::string_view(data, bytes)) ? bytes : 0;
}

// Only the outgoing header block is kept; libcurl expects 0 from this function.
int CHttpExchange::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    if (type == CURLINFO_HEADER_OUT) {
        static_cast<CHttpExchange*>(self)->ReadRequestHeaders(std::string_view(data, size));
    }
    return 0;
}

int CHttpExchange::OnProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                              curl_off_t uploaded) {
    // Both directions are summed into one activity counter; a nonzero return aborts the transfer.
    return static_cast<CHttpExchange*>(self)->KeepGoing(downloaded + uploaded) ? 0 : 1;
}

// For example, with a limit of 30000, a counter unchanged for more than 30 s after connecting
// aborts the exchange and marks it timed out.
bool CHttpExchange::KeepGoing(curl_off_t moved) {
    if (StopRequested()) {
        m_stopped = true;
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    curl_off_t connectedAt = 0;
    curl_easy_getinfo(m_handle, CURLINFO_CONNECT_TIME_T, &connectedAt);
    // Connecting has a limit of its own; the idle clock runs from the connection on.
    if (moved != m_moved || connectedAt == 0) {
        m_moved = moved;
        m_lastActivity = now;
        return true;
    }
    // The activity time is refreshed only when the counter moves, so the gap grows across calls
    // that see no new bytes.
    if (m_idleLimitMs > 0 && now - m_lastActivity > std::chrono::milliseconds(m_idleLimitMs)) {
        m_idleTimedOut = true;
        return false;
    }
    return true;
}

bool CHttpExchange::ReadHeaderLine(std::string_view line) {
    if (line.size() >= kStatusPrefix.size() &&
        EqualsNoCase(line.substr(0, kStatusPrefix.size()), kStatusPrefix)) {
        // Each answer (interim, redirect, final) starts afresh.
        m_status = ParseStatus(line);
        m_hasAnswer = false;
        m_headers.clear();
        m_rawResponseHeaders.assign(line);
        return true;
    }
    m_rawResponseHeaders.append(line);
    if (line == "\r\n" || line == "\n") {
        // An interim 1xx or a redirect being followed is not the answer; the next status line
        // resets the state.
        if ((m_status >= 100 && m_status < 200) || IsFollowedRedirect()) {
            return true;
        }
        m_hasAnswer = true;
        if (m_status != 200) {
            // The false return makes Perform end with a failure code even though the answer
            // arrived, so callers go by HasAnswer and Status, not by that code.
            return false;  // nobody reads the body of a failed answer
        }
        const long long announced = ContentLength();
        // The body is reserved only when the announced length fits the limit, so a huge
        // Content-Length cannot force a huge allocation.
        if (announced > 0 && static_cast<unsigned long long>(announced) <= m_options.bodyLimit) {
            m_body.reserve(static_cast<size_t>(announced));
        }
        return true;
    }
    const size_t colon = line.find(':');
    // A line without a colon is kept only in the raw header text.
    if (colon != std::string_view::npos) {
        m_headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return true;
}

bool CHttpExchange::IsFollowedRedirect() const {
    std::string location;
    // A 3xx without a Location header is not followed and becomes the final answer.
    return IsRedirect(m_status) && FindHeader("Location", location);
}

bool CHttpExchange::StopRequested() const {
    return m_options.stopFlag != nullptr && m_options.stopFlag->load() != 0;
}

bool CHttpExchange::ReadBody(std::string_view data) {
    if (StopRequested()) {
        m_stopped = true;
        return false;
    }
    // Bodies of interim answers and of redirects being followed are swallowed without being kept.
    if (!m_hasAnswer) {
        return true;  // the body of an answer that is not the final one
    }
    if (m_status != 200) {
        return false;
    }
    // The room left is limit minus the kept size, clamped at 0 to avoid wrap-around. With a limit
    // of 10, 8 bytes kept and a chunk of 3, 3 > 2 marks the body too large.
    if (data.size() > m_options.bodyLimit - std::min(m_body.size(), m_options.bodyLimit)) {
        m_bodyTooLarge = true;
        if (m_options.stopFlag != nullptr) {
            // Setting the shared flag also stops anything else that watches the same flag.
            m_options.stopFlag->store(1);
        }
        // Swapping with an empty string frees the buffer, which clear alone would keep.
        std::string().swap(m_body);
        return false;
    }
    m_body.append(data);
    return true;
}

void CHttpExchange::ReadRequestHeaders(std::string_view data) {
    // A request after a redirect or a proxy tunnel replaces the one before.
    if (m_rawRequestHeaders.ends_with(kBlockEnd)) {
        m_rawRequestHeaders.clear();
    }
    m_rawRequestHeaders.append(data);
}

bool CHttpExchange::FindHeader(std::string_view name, std::string& value) const {
    // Returns the first match in arrival order; HeaderValues below returns every match in that
    // order.
    for (const auto& [headerName, headerValue] : m_headers) {
        if (EqualsNoCase(headerName, name)) {
            value = headerValue;
            return true;
        }
    }
    return false;
}

std::vector<std::string> CHttpExchange::HeaderValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [headerName, headerValue] : m_headers) {
        if (EqualsNoCase(headerName, name)) {
            values.push_back(headerValue);
        }
    }
    return values;
}

long long CHttpExchange::ContentLength() const {
    std::string text;
    long long length = -1;
    if (!FindHeader("Content-Length", text)) {
        return -1;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // "12abc", "-5" and an empty value all give -1; "-5" parses, but the length >= 0 check rejects
    // it.
    return error == std::errc() && end == text.data() + text.size() && length >= 0 ? length : -1;
}
