// A URL taken apart as the HTTP engine reads it: scheme, host, port and path with query, within
// the engine's length limits, and put together again for libcurl. A plain value.
#pragma once

#include <string>

struct HttpUrl {
    static constexpr size_t kLongestHost = 260;
    static constexpr size_t kLongestPath = 2084;

    std::string scheme;  // lower case
    std::string host;    // an IPv6 address keeps its brackets
    int port = 0;        // the URL's own, else the scheme's default
    bool explicitPort = false;
    std::string pathAndQuery;

    // Splits url; false when it does not parse or its host or path with query is too long.
    static bool Split(const std::string& url, HttpUrl& parts);
    // As the engine reads a URL: as given, else, when it names no scheme, with "http://" in
    // front.
    static bool SplitOrHttp(const std::string& url, HttpUrl& parts);

    bool IsHttp() const { return scheme == "http" || scheme == "https"; }
    bool IsSecure() const { return scheme == "https"; }
    // Speaks TLS from now on; a port the URL did not name becomes the HTTPS default.
    void MakeSecure();
    // The URL to hand to libcurl.
    std::string Text() const;
};
