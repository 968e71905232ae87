// The session cookies Q and T as the account server hands them out and takes them back: each is
// a percent-encoded list of name=value pairs, "zid=Z&u=NAME&s=SECRET", and T ends with the web
// flag "&a=0" that a client may turn to 1 when it carries the login to the web site. The user
// name is percent-encoded inside the list, so the list's own "=" and "&" stay unambiguous; the
// secrets are random and kept by the server with the session, so a cookie cannot be forged or
// moved to another account. Pure functions, any thread; FindAccount and EndSession need the store's
// lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Database.h"

namespace orb {

class SessionCookies {
public:
    struct Fields {
        int64_t zid = 0;
        std::string userName;
        std::string secret;
        std::string webFlag;  // T only: "0" or "1"
    };

    static std::string MakeQ(const Fields& fields);
    static std::string MakeT(const Fields& fields);

    // A cookie value as it arrives: in the form it was sent, or decoded once (as a form body or
    // an unescaped QT text carries it). Empty when it is not a cookie of this server's form.
    static std::optional<Fields> ParseQ(std::string_view value);
    static std::optional<Fields> ParseT(std::string_view value);

    // The account of a live session whose Q and T these are: both well formed, of the same
    // account, with the secrets the server keeps for one of its sessions. The caller holds the
    // store's lock.
    static std::optional<int64_t> FindAccount(Database& db, std::string_view q, std::string_view t,
                                              int64_t lifetimeSeconds);
    // Ends the live session whose Q and T these are; its account, or nothing when the cookies
    // name no live session. The caller holds the store's lock.
    static std::optional<int64_t> EndSession(Database& db, std::string_view q, std::string_view t,
                                             int64_t lifetimeSeconds);

private:
    static std::optional<Fields> Parse(std::string_view value, bool withWebFlag);
};

}  // namespace orb
