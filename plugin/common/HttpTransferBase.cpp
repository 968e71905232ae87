/*
 * Builds and runs the shared transfer. The Add calls collect form parts and wanted header names.
 * RunTransfer hands the runner a request whose compose callback rebuilds the multipart header
 * lines and body for each attempt, and ReadOutcome turns the runner's Outcome into a Result row,
 * logging failures and copying the wanted headers from answers with status 200. Each attempt gets
 * a new boundary token, so a retry after the proxy probe sends its body under a new boundary. The
 * stop flag is the only member touched from other threads.
 */
#include "common/HttpTransferBase.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/HttpErrors.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "support/DailyLog.h"

namespace {

// The boundary token is cut to 16 characters: "7d", four hex digits of the tick count, then at
// least two hex digits of the time.
constexpr size_t kTokenLength = 16;
// A multipart delimiter line is "--" plus the boundary, so the body's 29 dashes are the
// Content-Type's 27 plus two.
constexpr const char* kDelimiterDashes = "-----------------------------";  // 29
constexpr const char* kContentTypeDashes = "---------------------------";  // 27

// "7d", the low 16 bits of the tick count and the Unix time, in hexadecimal.
std::string MakeBoundaryToken() {
    char token[64];
    // %.4x gives exactly four digits because the value is masked to 16 bits; %02x pads the time to
    // at least two.
    std::snprintf(token, sizeof(token), "%s%.4x%02x", "7d", GetTickCount() & 0xFFFFu,
                  static_cast<unsigned>(std::time(nullptr)));
    return std::string(token).substr(0, kTokenLength);
}

// One part's head: the delimiter line, the disposition with the field name and, for a file part, a
// fixed file name and octet-stream type, closed by the blank line before the data.
std::string PartHeader(const CHttpTransferBase::FormField& field, const std::string& token) {
    std::string header = kDelimiterDashes + token + "\r\nContent-Disposition: form-data; name=\"" +
                         field.name + "\"";
    if (field.kind == CHttpTransferBase::kFileField) {
        header += "; filename=\"upload.dat\"\r\nContent-Type: application/octet-stream";
    }
    return header + "\r\n\r\n";
}

// A null name becomes empty, and the converted name is cut to 127 bytes.
std::string ToAnsiName(const char16_t* name) {
    std::string ansi = nimbo::WideToAnsi(name != nullptr ? name : u"");
    if (ansi.size() > CHttpTransferBase::kLongestFieldName) {
        ansi.resize(CHttpTransferBase::kLongestFieldName);
    }
    return ansi;
}

}  // namespace

CHttpTransferBase::CHttpTransferBase(const char16_t* url, void* userData)
    : m_url(url), m_userData(userData), m_settings(HttpSettings::FromConfiguration()) {}

void CHttpTransferBase::AddFormField(const char16_t* name, const char16_t* value) {
    m_fields.push_back(
        {ToAnsiName(name), nimbo::WideToAnsi(value != nullptr ? value : u""), kTextField});
}

// A null pointer or a length of zero or less still adds the part, with empty data.
void CHttpTransferBase::AddFormFile(const char16_t* name, const void* bytes, int length) {
    std::string data;
    if (bytes != nullptr && length > 0) {
        data.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    m_fields.push_back({ToAnsiName(name), std::move(data), kFileField});
}

void CHttpTransferBase::AddResponseHeader(const char16_t* name) {
    // Emplace keeps an existing entry, so a name registered twice leaves one entry.
    if (name != nullptr && *name != u'\0') {
        m_wantedHeaders.emplace(name, std::u16string());
    }
}

bool CHttpTransferBase::GetResponseHeader(const char16_t* name, char16_t* out, int capacity) const {
    const auto found = m_wantedHeaders.find(name != nullptr ? name : u"");
    if (found == m_wantedHeaders.end()) {
        return false;
    }
    // With a null out or a capacity of zero or less, only presence is reported; with capacity 4
    // and value "abcdef", "abc" and the terminator are written.
    if (out != nullptr && capacity > 0) {
        const size_t copied = std::min(found->second.size(), static_cast<size_t>(capacity - 1));
        std::copy_n(found->second.data(), copied, out);
        out[copied] = u'\0';
    }
    return true;
}

CHttpTransferBase::Result CHttpTransferBase::RunTransfer(const Style& style) {
    CHttpRequestRunner::Request request;
    request.url = m_url;
    // Any form field makes the request a POST; without fields it is a GET whose compose still
    // yields the header lines and an empty body.
    request.post = !m_fields.empty();
    // The runner calls compose for each attempt; Run blocks here, so this outlives every call.
    request.compose = [this](std::vector<std::string>& headers, std::string& body) {
        Compose(headers, body);
    };
    request.bodyLimit = kLargestAnswer;
    request.keepRequestHeaders = style.keepRaw;
    request.proxyProbe = true;
    // The runner reads m_stop, which SetStopFlag may set from another thread, and sets it itself
    // at the size limit.
    request.stopFlag = &m_stop;
    request.settings = m_settings;
    CHttpRequestRunner runner;
    runner.Run(request);
    Result result;
    ReadOutcome(runner, style, result);
    if (style.keepRaw) {
        result.requestBody = std::move(runner.SentBody());
    }
    return result;
}

// The headers every transfer sends, GET included.
void CHttpTransferBase::Compose(std::vector<std::string>& headers, std::string& body) const {
    // A new token on each call; the Content-Type names 27 dashes plus the token, and the body's
    // delimiters carry two more.
    const std::string token = MakeBoundaryToken();
    headers = {
        "Accept: */*", std::string("User-Agent: ") + kTransferAgent,
        std::string("Content-Type: multipart/form-data; boundary=") + kContentTypeDashes + token};
    body = m_fields.empty() ? std::string() : BuildBody(token);
}

// The rows of the result table, with the daily log's lines: an abandoned transfer or one whose
// answer passed the size limit counts as a failed send, a proxy's refusal as its status, an answer
// without a status line as status 0.
void CHttpTransferBase::ReadOutcome(CHttpRequestRunner& runner, const Style& style,
                                    Result& result) {
    using Ran = CHttpRequestRunner::Outcome;
    switch (runner.GetOutcome()) {
        case Ran::Complete:
        case Ran::CompleteAtLength:
            // Headers are captured before the body is moved out; each raw header block is cut to
            // 2084 bytes.
            CaptureHeaders(runner);
            result.outcome = Outcome::Success;
            result.status = runner.Status();
            result.body = std::move(runner.Body());
            if (style.keepRaw) {
                result.requestHeaders = runner.RawRequestHeaders().substr(0, kLongestRawHeaders);
                result.responseHeaders = runner.RawResponseHeaders().substr(0, kLongestRawHeaders);
            }
            return;
        // A cut body keeps the captured headers and the status but leaves result.body empty.
        case Ran::BodyCut:
            CaptureHeaders(runner);
            CDailyLog::Instance().Write(u"%s:: InternetReadFile failed GetLastError = %d",
                                        style.className, runner.SystemError());
            result.outcome = Outcome::ReadFailed;
            result.status = runner.Status();
            return;
        case Ran::Status:
            result.outcome = Outcome::Status;
            result.status = runner.Status();
            return;
        // result.status stays at its default 0, so the row reports status 0.
        case Ran::Unreadable:
            CDailyLog::Instance().Write(u"%s::HttpThreadProc HttpQueryInfo Failed, GetLastError=%d",
                                        style.className, ERROR_HTTP_INVALID_SERVER_RESPONSE);
            result.outcome = Outcome::Status;
            return;
        case Ran::NotSent:
            CDailyLog::Instance().Write(u"HttpSendRequest failed, GetLastError = %d",
                                        runner.SystemError());
            result.outcome = Outcome::SendFailed;
            return;
        // Neither case writes a log line; both read as a failed send.
        case Ran::TooLarge:
        case Ran::Stopped:
            result.outcome = Outcome::SendFailed;
            return;
        case Ran::BadUrl:
            result.outcome = Outcome::BadUrl;
            return;
        case Ran::NoHandle:
            result.outcome = Outcome::NoRoot;
            return;
        // A non-HTTP scheme or a missing host is reported like a failed connection setup.
        case Ran::NotHttp:
        case Ran::NoConnection:
            result.outcome = Outcome::NoConnection;
            return;
        case Ran::NoRequest:
            result.outcome = Outcome::NoRequest;
            return;
    }
}

// Sizes every part first so the body is allocated once: each part adds its head, its data and CR
// LF, and the closing delimiter with two trailing dashes ends the body.
std::string CHttpTransferBase::BuildBody(const std::string& token) const {
    const std::string closing = kDelimiterDashes + token + "--\r\n";
    size_t size = closing.size();
    for (const FormField& field : m_fields) {
        size += PartHeader(field, token).size() + field.data.size() + 2;
    }
    std::string body;
    body.reserve(size);
    for (const FormField& field : m_fields) {
        body += PartHeader(field, token);
        body += field.data;
        body += "\r\n";
    }
    body += closing;
    return body;
}

void CHttpTransferBase::CaptureHeaders(const CHttpRequestRunner& runner) {
    // Every registered name is set on each capture: a header the answer lacks leaves captured
    // empty and clears a value from an earlier run. Values are converted back to wide text and cut
    // to 2084 characters.
    for (auto& [name, value] : m_wantedHeaders) {
        std::string captured;
        runner.FindHeader(nimbo::WideToAnsi(name), captured);
        value = nimbo::AnsiToWide(captured).substr(0, kLongestHeaderValue);
    }
}
