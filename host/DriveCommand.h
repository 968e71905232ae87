// drive SCRIPT: one browser start whose plug-in windows are driven by the steps of SCRIPT
// (DriveScript), on the headless display unless another was chosen. Prints each step and the
// events as they arrive; a line that cannot be carried out ends the command with its number and
// the reason on standard error and exit status 1. UI thread (the main one).
#pragma once

#include <ostream>

#include "HostCommandLine.h"

namespace nimbo::host {

class DriveCommand {
public:
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
};

}  // namespace nimbo::host
