// The account's cookie text as clients send it to the data and sync servers: "Q=" + Q + CR LF +
// "T=" + T. Pure function, any thread.
#pragma once

#include <string>

namespace orb {

// The text after "name=" up to the line end; empty when the cookie is missing.
std::string QtCookieValue(const std::string& qt, const std::string& name);

}  // namespace orb
