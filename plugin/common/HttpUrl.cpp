/*
 * Splits URLs into HttpUrl's parts with libcurl's URL API and joins them again; owning pointers
 * release each libcurl handle and string.
 */
#include "common/HttpUrl.h"

#include <charconv>

#include "common/CurlHandles.h"

namespace {

constexpr int kHttpsPort = 443;

bool GetPart(CURLU* url, CURLUPart part, unsigned flags, std::string& value) {
    char* text = nullptr;
    const CURLUcode result = curl_url_get(url, part, &text, flags);
    // The holder frees the returned text on every path, failures included.
    CurlTextPtr holder(text);
    if (result != CURLUE_OK) {
        return false;
    }
    value = text != nullptr ? text : "";
    return true;
}

}  // namespace

bool HttpUrl::Split(const std::string& url, HttpUrl& parts) {
    CurlUrlPtr handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    HttpUrl split;
    std::string port;
    std::string path;
    std::string query;
    // Scheme and path must read; the host may be missing.
    if (!GetPart(handle.get(), CURLUPART_SCHEME, 0, split.scheme) ||
        !GetPart(handle.get(), CURLUPART_PATH, 0, path)) {
        return false;
    }
    // A URL without a host ("file:///x") parses; the engine refuses it when it connects.
    GetPart(handle.get(), CURLUPART_HOST, 0, split.host);
    split.explicitPort = GetPart(handle.get(), CURLUPART_PORT, 0, port);
    if (split.explicitPort || GetPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, port)) {
        std::from_chars(port.data(), port.data() + port.size(), split.port);
    }
    split.pathAndQuery = path;
    if (GetPart(handle.get(), CURLUPART_QUERY, 0, query)) {
        split.pathAndQuery += "?" + query;
    }
    // Limits are checked after the query is joined; parts is left unchanged on any failure.
    if (split.host.size() > kLongestHost || split.pathAndQuery.size() > kLongestPath) {
        return false;
    }
    parts = std::move(split);
    return true;
}

bool HttpUrl::SplitOrHttp(const std::string& url, HttpUrl& parts) {
    // Only a URL without a scheme gets one: "http://" before a broken "http://..." would read
    // the old scheme as a host name.
    return Split(url, parts) ||
           (url.find("://") == std::string::npos && Split("http://" + url, parts));
}

void HttpUrl::MakeSecure() {
    if (!explicitPort) {
        port = kHttpsPort;
    }
    scheme = "https";
}

std::string HttpUrl::Text() const {
    std::string text = scheme + "://" + host;
    // A port the URL did not name is left out so libcurl applies the scheme's default, which is
    // 443 after MakeSecure.
    if (explicitPort) {
        text += ":" + std::to_string(port);
    }
    return text + pathAndQuery;
}
