// The user-interface toolkit's process-wide state, set up and torn down by the start and exit
// sequences on the user-interface thread.
#pragma once

#include "nimbo/WinTypes.h"

namespace X {

class gl {
public:
    // Keeps an existing state whose window still exists, else builds a new one for module.
    static bool Init(HMODULE module);
    static void Exit();
};

}  // namespace X
