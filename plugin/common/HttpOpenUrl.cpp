/*
 * Builds and sends the account server's form post. BuildOpenUrlBody joins the preformatted parts,
 * then the encoded name=value pairs. OpenUrl fills a CHttpRequestRunner request with one time-out
 * for connect, send and receive. ReadAnswer copies the two answer headers and the body back into
 * the caller's record.
 */
#include "common/HttpOpenUrl.h"

#include "common/HttpConnection.h"
#include "common/HttpRequestRunner.h"
#include "common/UrlEncode.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace {

// The cap handed to UrlEncode for each encoded name and each encoded value.
constexpr size_t kLongestEncodedPart = 2083;
constexpr const char16_t* kAnswerHeaders[] = {u"API-RESULT", u"API-VERIFY"};

// {"a=1","b=2"} gives "a=1&b=2"; an empty list gives an empty string.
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

// A 200 answer gives its two headers even when its body fails; only a body that ended cleanly
// counts, whatever length the answer announced.
bool ReadAnswer(CHttpRequestRunner& runner, CHttpRequestRunner::Outcome outcome,
                OpenUrlRequest& request) {
    using Outcome = CHttpRequestRunner::Outcome;
    // Nothing was answered, so the system error is the only detail worth logging.
    if (outcome == Outcome::NotSent) {
        DIAG_LOG(2, u"OpenUrl失败：url(%s)，lasterror(%ld)！", request.url.c_str(),
                 runner.SystemError());
        return false;
    }
    if (outcome == Outcome::Status || outcome == Outcome::Unreadable) {
        DIAG_LOG(2, u"HttpQueryInfo失败：url(%s)！", request.url.c_str());
        return false;
    }
    // Without a final answer there are no headers to copy.
    if (!runner.Answered()) {
        return false;
    }
    // Headers left over from an earlier use of the record are dropped first.
    request.responseHeaders.clear();
    for (const char16_t* name : kAnswerHeaders) {
        std::string value;
        // The names are converted to ANSI for the lookup and the values back to wide text.
        if (runner.FindHeader(nimbo::WideToAnsi(name), value)) {
            request.responseHeaders[name] = nimbo::AnsiToWide(value);
        }
    }
    // Both headers are already copied when a body that did not end cleanly makes this false.
    if (outcome != Outcome::Complete) {
        return false;
    }
    // The body is moved out of the runner rather than copied.
    request.responseBody = std::move(runner.Body());
    return true;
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
    // The '&' goes in only when both halves are non-empty: "x=1" and "a=b" give "x=1&a=b", and
    // with no preformatted parts the result is just "a=b".
    return first.empty() || second.empty() ? first + second : first + "&" + second;
}

bool OpenUrl(OpenUrlRequest& request) {
    return OpenUrl(request, HttpSettings::FromConfiguration());
}

bool OpenUrl(OpenUrlRequest& request, const HttpSettings& settings) {
    if (request.url.empty()) {
        return false;
    }
    CHttpRequestRunner::Request post;
    post.url = request.url;
    post.forceHttps = request.https;
    post.post = true;
    // An empty "Accept:" line removes libcurl's default Accept header; SetRequest adds an empty
    // "Expect:" as well.
    post.headers = {"Content-Type: application/x-www-form-urlencoded", "Accept:"};
    post.body = BuildOpenUrlBody(request);
    post.agent = kOpenUrlAgent;
    post.reportTimeouts = true;
    post.settings = settings;
    // openUrlTimeoutMs overrides all three time-outs of the given settings.
    post.settings.connectTimeoutMs = settings.openUrlTimeoutMs;
    post.settings.sendTimeoutMs = settings.openUrlTimeoutMs;
    post.settings.receiveTimeoutMs = settings.openUrlTimeoutMs;
    CHttpRequestRunner runner;
    return ReadAnswer(runner, runner.Run(post), request);
}
