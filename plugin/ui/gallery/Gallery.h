// The gallery: every window of the plug-in that exists so far, opened with sample content on the
// process's display and saved as <folder>/<window>.png. UI thread of a process with a display.
#pragma once

#include <string>
#include <vector>

#include "nimbo/WinTypes.h"

namespace X {

class Gallery {
public:
    // The files written, in order; empty when there is no display or nothing could be saved.
    static std::vector<std::string> Save(const std::string& folder, HMODULE module);
};

}  // namespace X
