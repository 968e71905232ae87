// The user-interface toolkit's process-wide state, set up and torn down by the start and exit
// sequences on the user-interface thread: the window classes, the timer service and, when the
// process has a display, the message boxes drawn by the toolkit.
#pragma once

#include "nimbo/WinTypes.h"

namespace X {

class TimerService;

class gl {
public:
    static constexpr const char16_t* kDefaultClassName = u"CDefaultWnd_className";
    static constexpr const char16_t* kLayeredClassName = u"CLayeredWnd_className";
    static constexpr const char16_t* kAnimateClassName = u"AnimateWnd";

    // Keeps an existing state whose window still exists, else builds a new one for module.
    static bool Init(HMODULE module);
    static void Exit();

    static bool IsInitialised();
    // Initialised on a thread with a display: windows can be shown.
    static bool HasDisplay();
    static HMODULE Module();
    // The timer service; valid between Init and Exit.
    static TimerService& Timers();
};

}  // namespace X
