/*
 * Turns a session's account number, user name and secret into the Q and T cookie values and back,
 * and checks a pair of them against the sessions the database keeps. Both Make functions build the
 * list once and percent-encode it whole. Parse undoes that outer encoding when needed, splits the
 * list with Pairs and checks each value's form, then gives the user name its own second decoding.
 * FindAccount parses both cookies before going to the database, and EndSession ends a session only
 * after FindAccount has found it live.
 */
#include "SessionCookies.h"

#include <map>

#include "SignedQuery.h"

namespace orb {

namespace {

// Longer values are refused before any decoding.
constexpr size_t kLongestCookie = 4096;

// Every byte but the unreserved ones as "%XX", so that a value holds no "=", "&" or "%".
std::string PercentEncode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' || byte == '.' ||
            byte == '~') {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
    return out;
}

bool IsDecimal(std::string_view text) {
    // At most 18 digits keeps the number below the int64_t range, so stoll in Parse cannot
    // overflow.
    return !text.empty() && text.size() <= 18 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsHex(std::string_view text) {
    return !text.empty() && text.size() <= 128 &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string List(const SessionCookies::Fields& fields) {
    // For zid 5, user a b and secret ff this gives zid=5&u=a%20b&s=ff; MakeQ then escapes it whole
    // to zid%3D5%26u%3Da%2520b%26s%3Dff.
    return "zid=" + std::to_string(fields.zid) + "&u=" + PercentEncode(fields.userName) +
           "&s=" + fields.secret;
}

// The pairs of a decoded list; empty when a piece has no "=" or a name comes twice.
std::optional<std::map<std::string, std::string>> Pairs(std::string_view list) {
    std::map<std::string, std::string> pairs;
    size_t start = 0;
    // An empty list or a trailing & yields an empty piece, which has no = and so refuses the whole
    // list.
    while (start <= list.size()) {
        size_t end = list.find('&', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        const std::string_view piece = list.substr(start, end - start);
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos ||
            !pairs.emplace(piece.substr(0, equals), piece.substr(equals + 1)).second) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace

std::string SessionCookies::MakeQ(const Fields& fields) {
    return PercentEncode(List(fields));
}

std::string SessionCookies::MakeT(const Fields& fields) {
    return PercentEncode(List(fields) + "&a=" + fields.webFlag);
}

std::optional<SessionCookies::Fields> SessionCookies::ParseQ(std::string_view value) {
    return Parse(value, false);
}

std::optional<SessionCookies::Fields> SessionCookies::ParseT(std::string_view value) {
    return Parse(value, true);
}

// The sent form has no "=" of its own: every one is escaped.
std::optional<SessionCookies::Fields> SessionCookies::Parse(std::string_view value,
                                                            bool withWebFlag) {
    if (value.empty() || value.size() > kLongestCookie) {
        return std::nullopt;
    }
    // An = can only be present when the value was already decoded once, so the value is then taken
    // as the list itself.
    const std::string list = value.find('=') == std::string_view::npos
                                 ? SignedQuery::PercentDecode(value)
                                 : std::string(value);
    const std::optional<std::map<std::string, std::string>> pairs = Pairs(list);
    // The count check together with the three required names means T's fourth pair must be the a
    // flag, checked below, and Q may carry nothing else.
    if (!pairs || pairs->size() != (withWebFlag ? 4u : 3u) || !pairs->count("zid") ||
        !pairs->count("u") || !pairs->count("s")) {
        return std::nullopt;
    }
    Fields fields;
    const std::string& zid = pairs->at("zid");
    if (!IsDecimal(zid) || !IsHex(pairs->at("s"))) {
        return std::nullopt;
    }
    fields.zid = std::stoll(zid);
    // This is the second decoding, undoing the escaping List gave the name inside the list.
    fields.userName = SignedQuery::PercentDecode(pairs->at("u"));
    fields.secret = pairs->at("s");
    if (withWebFlag) {
        const auto flag = pairs->find("a");
        if (flag == pairs->end() || (flag->second != "0" && flag->second != "1")) {
            return std::nullopt;
        }
        fields.webFlag = flag->second;
    }
    return fields;
}

std::optional<int64_t> SessionCookies::FindAccount(Database& db, std::string_view q,
                                                   std::string_view t, int64_t lifetimeSeconds) {
    const std::optional<Fields> qFields = ParseQ(q);
    const std::optional<Fields> tFields = ParseT(t);
    // Both cookies must name the same account before the database is asked.
    if (!qFields || !tFields || qFields->zid != tFields->zid) {
        return std::nullopt;
    }
    const std::optional<int64_t> zid =
        db.FindSession(qFields->secret, tFields->secret, lifetimeSeconds);
    // The session the secrets find must also belong to the account the cookies name.
    if (!zid || *zid != qFields->zid) {
        return std::nullopt;
    }
    return zid;
}

std::optional<int64_t> SessionCookies::EndSession(Database& db, std::string_view q,
                                                  std::string_view t, int64_t lifetimeSeconds) {
    const std::optional<int64_t> zid = FindAccount(db, q, t, lifetimeSeconds);
    // Parsing again cannot fail here, since FindAccount has just parsed the same values.
    if (!zid || !db.EndSession(ParseQ(q)->secret, ParseT(t)->secret)) {
        return std::nullopt;
    }
    return zid;
}

}  // namespace orb
