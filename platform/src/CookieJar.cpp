/*
 * Keeps HTTP cookies in a flat list, reads and writes them as Netscape cookie-file text, takes
 * Set-Cookie headers and picks the cookies a request should carry. CookieUrl::Parse reduces a URL
 * to whether it is https, a lower-case host and a path, and both Set and Matching work on that. A
 * cookie is known by its name, domain and path; Set removes any stored cookie with the same three
 * before storing the new one. Domains are kept lower-case without a leading dot, which appears
 * only in the file form when includeSubdomains is set.
 */
#include "CookieJar.h"

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>

namespace nimbo::detail {

namespace {

// Lines carrying this prefix are HttpOnly cookies, not comments, so ParseFileLine tests it before
// the '#' rule.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Text of only whitespace gives an empty view.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Each char goes through unsigned char so that bytes above 0x7F reach tolower as valid values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The size test keeps "domain" from matching a longer key; strncasecmp is bounded by size
    // because the views need not end in a zero.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Always yields at least one part: empty text gives one empty part, and "a;;b" gives "a", "" and
// "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

bool DomainCovers(const Cookie& cookie, const std::string& host) {
    if (host == cookie.domain) {
        return true;
    }
    return cookie.includeSubdomains && host.size() > cookie.domain.size() &&
           host.ends_with(cookie.domain) && host[host.size() - cookie.domain.size() - 1] == '.';
}

bool PathCovers(const std::string& cookiePath, const std::string& path) {
    // The prefix must end at a slash: "/docs" covers "/docs" and "/docs/a" but not "/docsx";
    // "/docs/" covers "/docs/a".
    if (!path.starts_with(cookiePath)) {
        return false;
    }
    return path.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           path[cookiePath.size()] == '/';
}

// The folder of a request path, as a cookie without a path attribute gets it.
std::string DefaultPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a/b/c" gives "/a/b"; "/a", "/" or a path without a slash give "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool SameCookie(const Cookie& a, const Cookie& b) {
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

std::optional<int64_t> ParseNumber(std::string_view text) {
    // The whole text must be a decimal number, a leading minus allowed; empty text, spaces or a
    // plus sign fail.
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Cookie> ParseFileLine(std::string_view line) {
    bool httpOnly = false;
    if (line.starts_with(kHttpOnlyPrefix)) {
        httpOnly = true;
        line.remove_prefix(kHttpOnlyPrefix.size());
    } else if (line.starts_with('#')) {
        return std::nullopt;
    }
    // Fields: domain, subdomain flag, path, secure flag, expiry, name and value; blank, comment or
    // malformed lines give nothing.
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() != 7) {
        return std::nullopt;
    }
    const std::optional<int64_t> expires = ParseNumber(fields[4]);
    if (!expires) {
        return std::nullopt;
    }
    Cookie cookie;
    cookie.domain = Lower(fields[0]);
    if (cookie.domain.starts_with('.')) {
        cookie.domain.erase(0, 1);
    }
    // Only the exact text "TRUE" sets a flag.
    cookie.includeSubdomains = fields[1] == "TRUE";
    cookie.path = std::string(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    cookie.httpOnly = httpOnly;
    cookie.expires = *expires;
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);
    // Lines without a domain or a name are dropped.
    return cookie.domain.empty() || cookie.name.empty() ? std::nullopt : std::optional(cookie);
}

}  // namespace

std::optional<CookieUrl> CookieUrl::Parse(std::string_view url) {
    CookieUrl parsed;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    parsed.secure = scheme == "https";
    std::string_view rest = url.substr(schemeEnd + 3);
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // A bracketed host keeps everything, port included, since its colons do not separate a port.
    if (!authority.starts_with('[')) {
        authority = authority.substr(0, authority.find(':'));
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    parsed.host = Lower(authority);
    std::string_view path =
        authorityEnd == std::string_view::npos ? std::string_view("/") : rest.substr(authorityEnd);
    path = path.substr(0, path.find_first_of("?#"));
    // A query or fragment right after the host leaves an empty path, which becomes "/".
    parsed.path = path.empty() || !path.starts_with('/') ? std::string("/") : std::string(path);
    return parsed;
}

// Reads dates such as "Wed, 21 Oct 2015 07:28:00 GMT" or "Wednesday, 21-Oct-15 07:28:00 GMT":
// drops everything up to the first comma, turns dashes into spaces, then reads day, month, year
// and h:m:s. The zone is not read; the time is taken as UTC.
std::optional<int64_t> CookieJar::ParseExpiry(std::string_view text) {
    text = Trim(text);
    if (const size_t comma = text.find(','); comma != std::string_view::npos) {
        text.remove_prefix(comma + 1);
    }
    std::string normalised(Trim(text));
    std::replace(normalised.begin(), normalised.end(), '-', ' ');
    std::istringstream in(normalised);
    int day = 0;
    std::string month;
    int year = 0;
    std::string clock;
    if (!(in >> day >> month >> year >> clock)) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters of the month count, in any case.
    const auto found = std::find(kMonths.begin(), kMonths.end(), Lower(month.substr(0, 3)));
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (found == kMonths.end() || sscanf(clock.c_str(), "%d:%d:%d", &hour, &minute, &second) != 3) {
        return std::nullopt;
    }
    // Two-digit years: 15 becomes 2015, 85 becomes 1985.
    if (year < 100) {
        year += year < 70 ? 2000 : 1900;
    }
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = static_cast<int>(found - kMonths.begin());
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // Seconds since the Unix epoch, UTC.
    return static_cast<int64_t>(timegm(&parts));
}

CookieJar CookieJar::FromFile(std::string_view text) {
    CookieJar jar;
    for (std::string_view line : Split(text, '\n')) {
        // Strips the carriage return of files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (std::optional<Cookie> cookie = ParseFileLine(line)) {
            jar.m_cookies.push_back(std::move(*cookie));
        }
    }
    return jar;
}

std::string CookieJar::ToFile() const {
    std::string text = "# Netscape HTTP Cookie File\n";
    for (const Cookie& cookie : m_cookies) {
        if (cookie.httpOnly) {
            text += kHttpOnlyPrefix;
        }
        // The leading dot is written only with includeSubdomains; FromFile drops it again and
        // takes the flag from the second field.
        text += (cookie.includeSubdomains ? "." : "") + cookie.domain + "\t" +
                (cookie.includeSubdomains ? "TRUE" : "FALSE") + "\t" + cookie.path + "\t" +
                (cookie.secure ? "TRUE" : "FALSE") + "\t" + std::to_string(cookie.expires) + "\t" +
                cookie.name + "\t" + cookie.value + "\n";
    }
    return text;
}

CookieJar::SetResult CookieJar::Set(const CookieUrl& url, std::string_view setCookie, int64_t now) {
    const std::vector<std::string_view> parts = Split(setCookie, ';');
    // Split always returns a part, so front() is valid; the first part must be name=value with a
    // non-empty name.
    const std::string_view pair = Trim(parts.front());
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos || Trim(pair.substr(0, equals)).empty()) {
        return SetResult::Refused;
    }
    Cookie cookie;
    cookie.name = std::string(Trim(pair.substr(0, equals)));
    cookie.value = std::string(Trim(pair.substr(equals + 1)));
    cookie.domain = url.host;
    // Without attributes the cookie is host-only, with the folder of the request path.
    cookie.path = DefaultPath(url.path);
    bool expired = false;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string_view attribute = Trim(parts[i]);
        const size_t at = attribute.find('=');
        const std::string_view key = Trim(attribute.substr(0, at));
        const std::string_view value =
            at == std::string_view::npos ? std::string_view() : Trim(attribute.substr(at + 1));
        if (EqualsNoCase(key, "domain") && !value.empty()) {
            std::string domain = Lower(value);
            if (domain.starts_with('.')) {
                domain.erase(0, 1);
            }
            cookie.domain = domain;
            cookie.includeSubdomains = true;
            if (!DomainCovers(cookie, url.host)) {
                return SetResult::Refused;
            }
        } else if (EqualsNoCase(key, "path") && value.starts_with('/')) {
            cookie.path = std::string(value);
        } else if (EqualsNoCase(key, "expires")) {
            // Expires and Max-Age apply in header order, so the later one wins; a value that does
            // not parse is ignored.
            if (std::optional<int64_t> expires = ParseExpiry(value)) {
                cookie.expires = *expires;
                expired = *expires <= now;
            }
        } else if (EqualsNoCase(key, "max-age")) {
            if (std::optional<int64_t> seconds = ParseNumber(value)) {
                cookie.expires = now + *seconds;
                // Max-Age 0 or less marks the cookie for deletion.
                expired = *seconds <= 0;
            }
        } else if (EqualsNoCase(key, "secure")) {
            cookie.secure = true;
        } else if (EqualsNoCase(key, "httponly")) {
            cookie.httpOnly = true;
        }
    }
    // The old copy goes first, so an expired cookie deletes it without storing anything, and a new
    // one is appended at the end.
    std::erase_if(m_cookies, [&](const Cookie& stored) { return SameCookie(stored, cookie); });
    if (expired) {
        return SetResult::Removed;
    }
    m_cookies.push_back(std::move(cookie));
    return SetResult::Stored;
}

std::vector<Cookie> CookieJar::Matching(const CookieUrl& url, std::string_view name,
                                        int64_t now) const {
    std::vector<Cookie> matching;
    for (const Cookie& cookie : m_cookies) {
        // An expiry of 0 counts as a cookie that never runs out.
        const bool live = cookie.expires == 0 || cookie.expires > now;
        if (live && DomainCovers(cookie, url.host) && PathCovers(cookie.path, url.path) &&
            (!cookie.secure || url.secure) && (name.empty() || cookie.name == name)) {
            matching.push_back(cookie);
        }
    }
    return matching;
}

}  // namespace nimbo::detail
