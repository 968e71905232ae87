// What the notification tests share: a main-window listener that keeps every command it hears
// with both values, and an executor that stands in for the sync configuration.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "MainWndCommand.h"
#include "MainWndCommandExecutor.h"
#include "TestListeners.h"

namespace nimbo::test {

struct HeardCommand {
    int32_t event;  // 2000 OnCommand, 2001 OnCommandEx
    int32_t command;
    int32_t value1;
    int32_t value2;
    bool operator==(const HeardCommand&) const = default;
};

class CommandListener : public TestListener<DovezIduve3::IMainWndManagerEvent> {
public:
    CommandListener() : TestListener(&journal) {}

    HRESULT OnCommand(int32_t command, int32_t value1, int32_t value2,
                      DovezIduve3::IEventParamsInfo* params) override {
        heard.push_back({2000, command, value1, value2});
        return Hear(2000, command, params);
    }
    HRESULT OnCommandEx(int32_t command, int32_t value1, int32_t value2,
                        DovezIduve3::IEventParamsInfo* params, int32_t* answer) override {
        heard.push_back({2001, command, value1, value2});
        Hear(2001, command, params);
        *answer = beginAnswer;
        return S_OK;
    }

    Journal journal;
    std::vector<HeardCommand> heard;
};

// Keeps a copy of every record it is asked to execute.
class RecordingExecutor : public IMainWndCommandExecutor {
public:
    void ExecuteCommand(MainWndCommand& record) override {
        executed.push_back(record);
        if (onExecute) {
            onExecute(record);
        }
    }

    std::vector<MainWndCommand> executed;
    std::function<void(const MainWndCommand&)> onExecute;
};

}  // namespace nimbo::test
