// The cookies of the cookie store in memory: read from and written to the Netscape cookie-file
// format, changed by Set-Cookie texts and asked for the cookies a URL carries. A plain value; one
// thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo::detail {

struct CookieUrl {
    bool secure = false;
    std::string host;  // lower case, without port
    std::string path;  // begins with '/'

    // Null for anything but an http or https URL with a host.
    static std::optional<CookieUrl> Parse(std::string_view url);
};

struct Cookie {
    std::string domain;  // lower case, without a leading '.'
    bool includeSubdomains = false;
    std::string path;
    bool secure = false;
    bool httpOnly = false;
    int64_t expires = 0;  // seconds since 1970; 0: a session cookie
    std::string name;
    std::string value;
};

class CookieJar {
public:
    enum class SetResult { Stored, Removed, Refused };

    // Lines that are not cookies (comments, blanks, malformed) are skipped.
    static CookieJar FromFile(std::string_view text);
    std::string ToFile() const;

    // setCookie is "name=value; attribute; ..." as a Set-Cookie header carries it.
    SetResult Set(const CookieUrl& url, std::string_view setCookie, int64_t now);
    // The live cookies url carries, in store order; name empty: every name.
    std::vector<Cookie> Matching(const CookieUrl& url, std::string_view name, int64_t now) const;

    const std::vector<Cookie>& Cookies() const { return m_cookies; }

    // "Sat, 01-Jan-2031 00:00:00 GMT" and the RFC 1123 form; null when it does not parse.
    static std::optional<int64_t> ParseExpiry(std::string_view text);

private:
    std::vector<Cookie> m_cookies;
};

}  // namespace nimbo::detail
