// The side of the sync configuration that executes main-window commands (2, 4, 11, 13, 15, 22,
// 24, 26): the command router hands it the whole record. Called on the user-interface thread.
#pragma once

struct MainWndCommand;

class IMainWndCommandExecutor {
public:
    virtual void ExecuteCommand(MainWndCommand& record) = 0;

protected:
    ~IMainWndCommandExecutor() = default;
};
