// The status command: one browser start in which the automatic login finishes, then the account
// and its login state are printed. Runs on the calling thread, the host's user-interface thread.
#pragma once

#include <iosfwd>

#include "HostCommandLine.h"

namespace nimbo::host {

class StatusCommand {
public:
    // 0 when the plug-in ran; 1 when it could not be started.
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
    // "logged out", "logging in", "logged in", "logging out".
    static const char* StateName(int32_t loginStatus);
};

}  // namespace nimbo::host
