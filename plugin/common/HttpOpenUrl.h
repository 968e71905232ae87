// The account server's form post: OpenUrl sends an application/x-www-form-urlencoded POST over
// HTTP or HTTPS and returns the body and two answer headers. Synchronous on the calling thread,
// which is blocked until the exchange ends; nothing is shared, so any number may run at once.
#pragma once

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

#include "common/HttpSettings.h"

// The request record OpenUrl reads and fills.
struct OpenUrlRequest {
    std::u16string url;
    bool https = false;
    // Sent in ascending order of the name, each name and value in UTF-8 and percent-encoded.
    std::map<std::u16string, std::u16string> params;
    // Sent first, in UTF-8 as they are.
    std::vector<std::u16string> preformatted;
    // Filled by OpenUrl.
    std::string responseBody;
    // "API-RESULT" and "API-VERIFY", when the server sent them.
    std::map<std::u16string, std::u16string> responseHeaders;
};

// The agent name of OpenUrl's requests.
inline constexpr const char* kOpenUrlAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Trident/4.0; .NET CLR 2.0.50727; "
    "Orbspace)";

// True only when the status was 200 and the body was read to its end. With the HTTPS flag the
// exchange speaks TLS (to the URL's port, or 443 when it names none).
bool OpenUrl(OpenUrlRequest& request);
bool OpenUrl(OpenUrlRequest& request, const HttpSettings& settings);

// The body OpenUrl sends for request.
std::string BuildOpenUrlBody(const OpenUrlRequest& request);

// Sets the send, receive and connect time-outs of handle to timeoutMs and the connect retries to
// 1, logging each at level 5; false at the first that cannot be set.
bool SetOption(CURL* handle, int timeoutMs);
