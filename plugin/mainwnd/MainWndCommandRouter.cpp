/*
 * Sorts main-window command numbers into four handlings and carries each one out. Raised commands
 * become one event of the record's manager, executed ones go to the record's executor, and the
 * rest are dropped. Route is the only entry point: it reads the record's target fields, and Raise
 * writes record.result back for 27 and 28.
 */
#include "mainwnd/MainWndCommandRouter.h"

#include <memory>

#include "dispatch/TaskInfo.h"
#include "mainwnd/MainWndCommandExecutor.h"
#include "mainwnd/MainWndManager.h"

CMainWndCommandRouter::Handling CMainWndCommandRouter::HandlingOf(int32_t command) {
    switch (command) {
        case 1:
        case 3:
        case 5:
        case 6:
        case 10:
        case 12:
        case 14:
        case 21:
        case 23:
        case 25:
            return Handling::kRaise;
        case 27:
        case 28:
            return Handling::kRaiseEx;
        case 2:
        case 4:
        case 11:
        case 13:
        case 15:
        case 22:
        case 24:
        case 26:
            return Handling::kExecute;
        default:
            return Handling::kNone;
    }
}

// One switch over HandlingOf keeps the number table in a single place. A number outside the table,
// such as 0 or 29, falls to kNone and answers 0.
int CMainWndCommandRouter::Route(MainWndCommand& record) {
    switch (HandlingOf(record.command)) {
        case Handling::kRaise:
            return Raise(record, false);
        case Handling::kRaiseEx:
            return Raise(record, true);
        case Handling::kExecute:
            // Executed commands answer 0 even when the executor ran. A null executor drops them
            // silently.
            if (record.executor != nullptr) {
                record.executor->ExecuteCommand(record);
            }
            return 0;
        case Handling::kNone:
            return 0;
    }
    return 0;
}

// The listeners hear the command at once; the task and its parameters end with the delivery.
int CMainWndCommandRouter::Raise(MainWndCommand& record, bool withParams) {
    if (record.manager == nullptr) {
        return 0;
    }
    // 27 and 28 always use the Ex event and ignore record.event. Only they get a parameter block,
    // in which the listeners leave the Context that is copied into record.result below.
    const int32_t event = withParams ? CMainWndManager::kEventCommandEx : record.event;
    TASKINFO task(u"", record.request, event);
    if (withParams) {
        task.params = std::make_unique<EventParams>();
    }
    // The values live on Raise's stack frame, and ProcessEvent reads them through this pointer as
    // three int32_t. So the delivery must be finished before Raise returns.
    int32_t values[3] = {record.command, record.value1, record.value2};
    record.manager->FireEvent(&task, reinterpret_cast<intptr_t>(values));
    if (withParams) {
        record.result = task.params->context;
    }
    return 1;
}
