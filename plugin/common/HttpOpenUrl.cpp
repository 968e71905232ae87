#include "common/HttpOpenUrl.h"

#include "common/CurlHandles.h"
#include "common/HttpConnection.h"
#include "common/HttpErrors.h"
#include "common/HttpExchange.h"
#include "common/HttpTransferBase.h"
#include "common/HttpUrl.h"
#include "common/UrlEncode.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace {

constexpr size_t kLongestEncodedPart = 2083;
constexpr const char16_t* kAnswerHeaders[] = {u"API-RESULT", u"API-VERIFY"};

std::string Join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) {
            joined += '&';
        }
        joined += part;
    }
    return joined;
}

std::string EncodedPart(const std::u16string& text) {
    return UrlEncode(nimbo::WideToUtf8(text), kLongestEncodedPart);
}

bool SetRequest(CURL* handle, const std::string& body, CCurlHeaderList& headers) {
    return curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK &&
           headers.Append("Content-Type: application/x-www-form-urlencoded") &&
           headers.Append("Accept:") && headers.Append("Expect:") &&
           curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                            static_cast<curl_off_t>(body.size())) == CURLE_OK;
}

}  // namespace

bool SetOption(CURL* handle, int timeoutMs) {
    HttpSettings settings;
    settings.connectTimeoutMs = timeoutMs;
    settings.sendTimeoutMs = timeoutMs;
    settings.receiveTimeoutMs = timeoutMs;
    return SetTimeouts(handle, settings, true);
}

std::string BuildOpenUrlBody(const OpenUrlRequest& request) {
    std::vector<std::string> preformatted;
    for (const std::u16string& parameter : request.preformatted) {
        preformatted.push_back(nimbo::WideToUtf8(parameter));
    }
    std::vector<std::string> pairs;
    for (const auto& [name, value] : request.params) {
        pairs.push_back(EncodedPart(name) + "=" + EncodedPart(value));
    }
    const std::string first = Join(preformatted);
    const std::string second = Join(pairs);
    return first.empty() || second.empty() ? first + second : first + "&" + second;
}

bool OpenUrl(OpenUrlRequest& request) {
    return OpenUrl(request, HttpSettings::FromConfiguration());
}

bool OpenUrl(OpenUrlRequest& request, const HttpSettings& settings) {
    if (request.url.empty()) {
        return false;
    }
    CurlEasyPtr root = MakeCurlEasy();
    if (!root || curl_easy_setopt(root.get(), CURLOPT_USERAGENT, kOpenUrlAgent) != CURLE_OK) {
        return false;
    }
    SetOption(root.get(), settings.openUrlTimeoutMs);

    HttpUrl url;
    if (!HttpUrl::SplitOrHttp(nimbo::WideToUtf8(request.url), url) || !url.IsHttp() ||
        url.host.empty()) {
        return false;
    }
    if (request.https) {
        url.MakeSecure();
    }
    const std::string body = BuildOpenUrlBody(request);
    CCurlHeaderList headers;
    if (!SetConnectionOptions(root.get(), url, settings) ||
        !SetRequest(root.get(), body, headers)) {
        return false;
    }

    CHttpExchange::Options options;
    options.bodyLimit = CHttpTransferBase::kLargestAnswer;
    CHttpExchange exchange(options);
    const CURLcode performed = exchange.Perform(root.get());
    if (!exchange.HasAnswer() && !exchange.StatusUnreadable() && exchange.ProxyRefusal() == 0) {
        DIAG_LOG(2, u"OpenUrl失败：url(%s)，lasterror(%ld)！", request.url.c_str(),
                 HttpSystemError(performed, root.get()));
        return false;
    }
    if (!exchange.HasAnswer() || exchange.Status() != 200) {
        DIAG_LOG(2, u"HttpQueryInfo失败：url(%s)！", request.url.c_str());
        return false;
    }
    request.responseHeaders.clear();
    for (const char16_t* name : kAnswerHeaders) {
        std::string value;
        if (exchange.FindHeader(nimbo::WideToAnsi(name), value)) {
            request.responseHeaders[name] = nimbo::AnsiToWide(value);
        }
    }
    if (performed != CURLE_OK) {
        return false;
    }
    request.responseBody = std::move(exchange.Body());
    return true;
}
