/*
 * Applies a URL, protocol rules, TLS checks and time-outs to a libcurl easy handle, each through
 * SetCurlOption, which reports a refused option as false. The idle limit is not a libcurl option:
 * SetIdleTimeout stores it in the handle's private slot and GetIdleTimeout reads it back.
 * SetTimeouts sets that idle limit first and the connect time-out second, logging each when asked.
 */
#include "common/HttpConnection.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace {

// The most redirects one exchange follows before libcurl fails it.
constexpr long kMostRedirects = 10;
// libcurl makes a single attempt to connect; nothing retries on top of it.
constexpr int kConnectRetries = 1;

}  // namespace

bool SetConnectionOptions(CURL* handle, const HttpUrl& url, const HttpSettings& settings) {
    const std::string text = url.Text();
    // Only a secure URL without the HTTP fallback setting restricts redirects to HTTPS; a plain
    // HTTP URL may be redirected to either.
    const char* redirectProtocols =
        url.IsSecure() && !settings.allowHttpFallback ? "https" : "http,https";
    // The || chain stops at the first refused option, leaving the ones after it unset.
    if (!SetCurlOption(handle, CURLOPT_URL, text.c_str()) ||
        !SetCurlOption(handle, CURLOPT_NOSIGNAL, 1L) ||
        !SetCurlOption(handle, CURLOPT_PROTOCOLS_STR, "http,https") ||
        !SetCurlOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols) ||
        !SetCurlOption(handle, CURLOPT_FOLLOWLOCATION, 1L) ||
        !SetCurlOption(handle, CURLOPT_MAXREDIRS, kMostRedirects) ||
        !SetCurlOption(handle, CURLOPT_SSL_VERIFYPEER, 1L) ||
        !SetCurlOption(handle, CURLOPT_SSL_VERIFYHOST, 2L) ||
        !SetCurlOption(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) ||
        !SetCurlOption(handle, CURLOPT_TIMEOUT_MS,
                       static_cast<long>(settings.exchangeDeadlineMs))) {
        return false;
    }
    // The CA file is stored as wide text and converted to UTF-8 for libcurl; when it is empty,
    // libcurl keeps its default CA store.
    if (!settings.caFile.empty()) {
        const std::string caFile = nimbo::WideToUtf8(settings.caFile);
        return SetCurlOption(handle, CURLOPT_CAINFO, caFile.c_str());
    }
    return true;
}

bool SetConnectTimeout(CURL* handle, int milliseconds) {
    return SetCurlOption(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(milliseconds));
}

bool SetIdleTimeout(CURL* handle, int milliseconds) {
    // libcurl's own low-speed limit averages over seconds and fires several seconds late.
    return SetCurlOption(handle, CURLOPT_PRIVATE,
                         reinterpret_cast<void*>(static_cast<intptr_t>(std::max(milliseconds, 0))));
}

int GetIdleTimeout(CURL* handle) {
    void* slot = nullptr;
    // A handle whose slot cannot be read is treated as having no idle limit.
    if (curl_easy_getinfo(handle, CURLINFO_PRIVATE, &slot) != CURLE_OK) {
        return 0;
    }
    return static_cast<int>(reinterpret_cast<intptr_t>(slot));
}

bool SetTimeouts(CURL* handle, const HttpSettings& settings, bool report) {
    // Example: a send time-out of 30000 and a receive time-out of 60000 give an idle limit of
    // 60000 ms.
    if (handle == nullptr ||
        !SetIdleTimeout(handle, std::max(settings.sendTimeoutMs, settings.receiveTimeoutMs))) {
        return false;
    }
    if (report) {
        DIAG_LOG(5, u"SetOption send timeout is %d OK", settings.sendTimeoutMs);
        DIAG_LOG(5, u"SetOption recv timeout is %d OK", settings.receiveTimeoutMs);
    }
    // If this step fails, the idle limit set above stays on the handle.
    if (!SetConnectTimeout(handle, settings.connectTimeoutMs)) {
        return false;
    }
    if (report) {
        DIAG_LOG(5, u"SetOption connect timeout is %d OK", settings.connectTimeoutMs);
        // kConnectRetries is only reported here; no option sets it.
        DIAG_LOG(5, u"SetOption connect retry numbers is %d OK", kConnectRetries);
    }
    return true;
}
