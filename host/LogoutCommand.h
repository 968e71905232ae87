// The logout command: one browser start in which the automatic login finishes, then a logout of
// the account (the saved cookies stay; the account no longer logs in automatically). Runs on the
// calling thread, the host's user-interface thread.
#pragma once

#include <iosfwd>

#include "HostCommandLine.h"

namespace nimbo::host {

class LogoutCommand {
public:
    // 0 when the account logged out; 1 otherwise (the reason on err).
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
};

}  // namespace nimbo::host
