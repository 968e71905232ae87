// gallery DIR: loads the plug-in and has it save each of its windows with sample content as
// DIR/<window>.png, on the headless display unless another was chosen. UI thread (the main one).
#pragma once

#include <ostream>

#include "HostCommandLine.h"

namespace nimbo::host {

class GalleryCommand {
public:
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
};

}  // namespace nimbo::host
