// The record of one main-window command, built on the sender's stack for the length of one route:
// the command (1 to 28), its two values, the request and event numbers it is raised with, its
// target and, for commands 27 and 28, the answer the listeners gave. Belongs to the sending thread
// (the user-interface thread).
#pragma once

#include <cstdint>

class CMainWndManager;
class IMainWndCommandExecutor;

struct MainWndCommand {
    int32_t command = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t request = 0;
    int32_t event = 0;
    // The target is one of two objects: the main-window manager, which raises the command to its
    // listeners, or the sync configuration, which executes it. Null for both: no target.
    CMainWndManager* manager = nullptr;
    IMainWndCommandExecutor* executor = nullptr;
    // Commands 27 and 28: the Context the listeners left (pointer-sized, it may carry data).
    intptr_t result = 0;
};
