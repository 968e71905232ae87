// The run command: start the plug-in, serve the user-interface thread's message loop until the
// time is up, the frame window is closed or SIGINT/SIGTERM arrives, stop and release the plug-in,
// and tell in plain words what happened and where the logs are. Runs on the thread that called
// it, which becomes the host's user-interface thread.
#pragma once

#include <iosfwd>

#include "HostCommandLine.h"

namespace nimbo::host {

class RunCommand {
public:
    // Exit status: 0 when the host did its part (whatever the plug-in answered), 1 on a failure.
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
};

}  // namespace nimbo::host
