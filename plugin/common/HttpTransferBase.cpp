#include "common/HttpTransferBase.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/HttpConnection.h"
#include "common/HttpErrors.h"
#include "common/HttpExchange.h"
#include "common/HttpProxyProbe.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "support/DailyLog.h"

namespace {

constexpr size_t kTokenLength = 16;
constexpr const char* kDelimiterDashes = "-----------------------------";  // 29
constexpr const char* kContentTypeDashes = "---------------------------";  // 27

// "7d", the low 16 bits of the tick count and the Unix time, in hexadecimal.
std::string MakeBoundaryToken() {
    char token[64];
    std::snprintf(token, sizeof(token), "%s%.4x%02x", "7d", GetTickCount() & 0xFFFFu,
                  static_cast<unsigned>(std::time(nullptr)));
    return std::string(token).substr(0, kTokenLength);
}

std::string PartHeader(const CHttpTransferBase::FormField& field, const std::string& token) {
    std::string header = kDelimiterDashes + token + "\r\nContent-Disposition: form-data; name=\"" +
                         field.name + "\"";
    if (field.kind == CHttpTransferBase::kFileField) {
        header += "; filename=\"upload.dat\"\r\nContent-Type: application/octet-stream";
    }
    return header + "\r\n\r\n";
}

std::string ToAnsiName(const char16_t* name) {
    std::string ansi = nimbo::WideToAnsi(name != nullptr ? name : u"");
    if (ansi.size() > CHttpTransferBase::kLongestFieldName) {
        ansi.resize(CHttpTransferBase::kLongestFieldName);
    }
    return ansi;
}

bool IsProxyRefusal(int status) {
    return status == 407 || status == 403;
}

}  // namespace

CHttpTransferBase::CHttpTransferBase(const char16_t* url, void* userData)
    : m_url(url), m_userData(userData), m_settings(HttpSettings::FromConfiguration()) {}

void CHttpTransferBase::AddFormField(const char16_t* name, const char16_t* value) {
    m_fields.push_back(
        {ToAnsiName(name), nimbo::WideToAnsi(value != nullptr ? value : u""), kTextField});
}

void CHttpTransferBase::AddFormFile(const char16_t* name, const void* bytes, int length) {
    std::string data;
    if (bytes != nullptr && length > 0) {
        data.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    m_fields.push_back({ToAnsiName(name), std::move(data), kFileField});
}

void CHttpTransferBase::AddResponseHeader(const char16_t* name) {
    if (name != nullptr && *name != u'\0') {
        m_wantedHeaders.emplace(name, std::u16string());
    }
}

bool CHttpTransferBase::GetResponseHeader(const char16_t* name, char16_t* out, int capacity) const {
    const auto found = m_wantedHeaders.find(name != nullptr ? name : u"");
    if (found == m_wantedHeaders.end()) {
        return false;
    }
    if (out != nullptr && capacity > 0) {
        const size_t copied = std::min(found->second.size(), static_cast<size_t>(capacity - 1));
        std::copy_n(found->second.data(), copied, out);
        out[copied] = u'\0';
    }
    return true;
}

CHttpTransferBase::Result CHttpTransferBase::RunTransfer(const Style& style) {
    Result result;
    HttpUrl url;
    if (!HttpUrl::SplitOrHttp(nimbo::WideToUtf8(m_url), url)) {
        result.outcome = Outcome::BadUrl;
        return result;
    }
    CurlEasyPtr root = MakeCurlEasy();
    if (!root) {
        result.outcome = Outcome::NoRoot;
        return result;
    }
    result = RunAttempt(root.get(), url, false, style);
    // A proxy that asked for credentials gets one more chance once the probe passes it.
    if (result.outcome == Outcome::Status && IsProxyRefusal(result.status) &&
        RunProxyProbe(m_settings)) {
        result = RunAttempt(root.get(), url, true, style);
    }
    return result;
}

CHttpTransferBase::Result CHttpTransferBase::RunAttempt(CURL* handle, const HttpUrl& url,
                                                        bool retry, const Style& style) {
    Result result;
    if (!Connect(handle, url, retry)) {
        result.outcome = Outcome::NoConnection;
        return result;
    }
    const bool post = !m_fields.empty();
    const std::string token = MakeBoundaryToken();
    CCurlHeaderList headers;
    if (!OpenRequest(handle, post, token, headers)) {
        result.outcome = Outcome::NoRequest;
        return result;
    }
    std::string body = post ? BuildBody(token) : std::string();
    if (!SetBody(handle, post, body)) {
        result.outcome = Outcome::NoRequest;
        return result;
    }
    CHttpExchange::Options options;
    options.bodyLimit = kLargestAnswer;
    options.stopFlag = &m_stop;
    options.keepRequestHeaders = style.keepRaw;
    CHttpExchange exchange(options);
    const CURLcode performed = exchange.Perform(handle);
    if (style.keepRaw) {
        result.requestBody = std::move(body);
    }
    ReadAnswer(handle, exchange, performed, style, result);
    return result;
}

// On libcurl the connection is made when the request is sent; here it is only described.
bool CHttpTransferBase::Connect(CURL* handle, const HttpUrl& url, bool fresh) const {
    return url.IsHttp() && !url.host.empty() && SetConnectionOptions(handle, url, m_settings) &&
           SetConnectTimeout(handle, m_settings.connectTimeoutMs) &&
           SetIdleTimeout(handle,
                          std::max(m_settings.sendTimeoutMs, m_settings.receiveTimeoutMs)) &&
           curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L) == CURLE_OK;
}

void CHttpTransferBase::ReadAnswer(CURL* handle, CHttpExchange& exchange, CURLcode performed,
                                   const Style& style, Result& result) {
    if (IsStopped() || exchange.Stopped()) {
        return;  // SendFailed: abandoned, or the answer passed the size limit
    }
    if (!exchange.HasAnswer()) {
        ReadMissingAnswer(handle, exchange, performed, style, result);
        return;
    }
    result.status = exchange.Status();
    if (result.status != 200) {
        result.outcome = Outcome::Status;
        return;
    }
    CaptureHeaders(exchange);
    // A connection that fails after every announced byte has still delivered the answer.
    const long long announced = exchange.ContentLength();
    if (performed != CURLE_OK &&
        (announced < 0 || exchange.Body().size() != static_cast<size_t>(announced))) {
        CDailyLog::Instance().Write(u"%s:: InternetReadFile failed GetLastError = %d",
                                    style.className, HttpSystemError(performed, handle));
        result.outcome = Outcome::ReadFailed;
        return;
    }
    result.outcome = Outcome::Success;
    result.body = std::move(exchange.Body());
    if (style.keepRaw) {
        result.requestHeaders = exchange.RawRequestHeaders().substr(0, kLongestRawHeaders);
        result.responseHeaders = exchange.RawResponseHeaders().substr(0, kLongestRawHeaders);
    }
}

// No final answer: a proxy's refusal counts as its status, an answer without a status line as
// status 0, anything else is a failed send.
void CHttpTransferBase::ReadMissingAnswer(CURL* handle, const CHttpExchange& exchange,
                                          CURLcode performed, const Style& style,
                                          Result& result) const {
    if (exchange.ProxyRefusal() != 0) {
        result.outcome = Outcome::Status;
        result.status = exchange.ProxyRefusal();
    } else if (exchange.StatusUnreadable()) {
        CDailyLog::Instance().Write(u"%s::HttpThreadProc HttpQueryInfo Failed, GetLastError=%d",
                                    style.className, ERROR_HTTP_INVALID_SERVER_RESPONSE);
        result.outcome = Outcome::Status;
    } else {
        CDailyLog::Instance().Write(u"HttpSendRequest failed, GetLastError = %d",
                                    HttpSystemError(performed, handle));
    }
}

// The verb and version, and the headers every transfer sends, GET included; libcurl's own
// additions that the transfer does not send (Expect) are switched off.
bool CHttpTransferBase::OpenRequest(CURL* handle, bool post, const std::string& token,
                                    CCurlHeaderList& headers) const {
    const bool verbSet = post ? curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK
                              : curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    return verbSet &&
           curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK &&
           headers.Append("Accept: */*") &&
           headers.Append(std::string("User-Agent: ") + kTransferAgent) &&
           headers.Append(std::string("Content-Type: multipart/form-data; boundary=") +
                          kContentTypeDashes + token) &&
           headers.Append("Expect:") &&
           curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get()) == CURLE_OK;
}

// libcurl sends the body from where it lies, without a copy.
bool CHttpTransferBase::SetBody(CURL* handle, bool post, const std::string& body) {
    return !post || (curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(body.size())) == CURLE_OK);
}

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

void CHttpTransferBase::CaptureHeaders(const CHttpExchange& exchange) {
    for (auto& [name, value] : m_wantedHeaders) {
        std::string captured;
        exchange.FindHeader(nimbo::WideToAnsi(name), captured);
        value = nimbo::AnsiToWide(captured).substr(0, kLongestHeaderValue);
    }
}
