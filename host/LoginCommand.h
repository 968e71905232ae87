// The login command: one browser start, then a login by account with the user name given and the
// password read from standard input; prints the outcome. Runs on the calling thread, the host's
// user-interface thread.
#pragma once

#include <iosfwd>

#include "HostCommandLine.h"

namespace nimbo::host {

class LoginCommand {
public:
    // 0 when the account logged in; 1 otherwise (the reason on err).
    static int Execute(const HostOptions& options, std::istream& in, std::ostream& out,
                       std::ostream& err);
};

}  // namespace nimbo::host
