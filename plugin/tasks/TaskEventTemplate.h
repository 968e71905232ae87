// The template from which a task makes the TASKINFO of each event it posts: the container that
// raises the event (target class), the request it belongs to, the listener it is meant for and the
// parameters the caller passed. A plain value owned by its task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dispatch/TaskInfo.h"

struct TaskEventTemplate {
    std::u16string targetClass;
    int32_t request = 0;
    intptr_t listener = 0;
    EventParams params;

    // A new TASKINFO for event, with its own copy of the parameters.
    std::unique_ptr<TASKINFO> Make(int32_t event) const {
        auto info = std::make_unique<TASKINFO>(targetClass, request, event);
        info->listener = listener;
        info->params = std::make_unique<EventParams>(params);
        return info;
    }
};
