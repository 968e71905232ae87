// The accounts command: one browser start in which the automatic login finishes, then every
// account saved on this machine is listed through the application's LoadLoginInfos, the current
// one marked. Runs on the calling thread, the host's user-interface thread.
#pragma once

#include <iosfwd>

#include "HostCommandLine.h"

namespace nimbo::host {

class AccountsCommand {
public:
    // 0 when the accounts were listed; 1 when the plug-in could not be started.
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
};

}  // namespace nimbo::host
