// The signed login query a client sends to intf.php, for the benchmarks that speak to orb-server
// without the plug-in.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ConfigFileManager.h"
#include "PasswordHash.h"

// "method=UserIntf.login&...&sig=..." for the user name and password, signed with the plug-in's
// default application key.
inline std::string SignedLoginQuery(const std::string& userName, const std::string& password) {
    const std::string key = ConfigFileManager(u"/dev/null/nimbo-config.ini")
                                .Key(ConfigFileManager::SharedKey::ApplicationKey);
    std::vector<std::string> pieces = {"method=UserIntf.login",
                                       "username=" + userName,
                                       "password=" + orb::PasswordHasher::Md5Hex(password),
                                       "from=nimbo",
                                       "format=json",
                                       "vt=1"};
    std::string query;
    for (const std::string& piece : pieces)
        query += (query.empty() ? "" : "&") + piece;
    std::sort(pieces.begin(), pieces.end());
    std::string signedText;
    for (const std::string& piece : pieces)
        signedText += piece;
    return query + "&sig=" + orb::PasswordHasher::Md5Hex(signedText + key);
}
