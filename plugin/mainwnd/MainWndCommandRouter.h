// Routes one main-window command by its number: raises it as an event of the main-window manager
// (delivered at once to the manager's listeners), has the sync configuration execute it, or drops
// it. Stateless; runs on the user-interface thread, where the listeners live.
#pragma once

#include <cstdint>

#include "mainwnd/MainWndCommand.h"

class CMainWndCommandRouter {
public:
    enum class Handling { kNone, kRaise, kRaiseEx, kExecute };

    // How a command number is handled; numbers outside 1 to 28 are kNone.
    static Handling HandlingOf(int32_t command);

    // 1 when a raised command reached a target, else 0; for 27 and 28 record.result is set to the
    // Context the listeners left in the parameters.
    static int Route(MainWndCommand& record);

private:
    static int Raise(MainWndCommand& record, bool withParams);
};
