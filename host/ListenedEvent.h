// One event as a listener of the host received it: the event method's name, the value the event
// passes first (the result or data of End and data events; none for Begin and Process events),
// the ID and Context of its parameters when it had any, and the thread it arrived on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nimbo/WinTypes.h"

namespace nimbo::host {

struct ListenedEvent {
    std::string name;
    std::optional<intptr_t> value;
    bool hasParams = false;
    std::string paramsId;  // UTF-8
    intptr_t paramsContext = 0;
    DWORD threadId = 0;
    bool onUiThread = false;

    // "OnInit_End(1)", "OnExit_Begin()", "OnFileSyncInfo_Changed(7, ID=\"x\", Context=3)".
    std::string ToText() const;

    bool operator==(const ListenedEvent&) const = default;
};

}  // namespace nimbo::host
