// The record that carries one event to the listeners of an events container: which container
// raises it (target class), the request it belongs to, the event within it, the one listener it
// is meant for (0: every listener) and the parameters the listeners see and may write into.
// Tasks derive from it to carry their own data; it is deleted through this base. It belongs to
// one thread at a time: the worker that fills it, then the user-interface thread that delivers it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "automation/EventParams.h"

struct TASKINFO {
    // The target classes, compared exactly; any other text reaches no container.
    static constexpr const char16_t* kApplication = u"CPluginApplication";
    static constexpr const char16_t* kLoginManager = u"CLoginManager";
    static constexpr const char16_t* kNetworkManager = u"CNetworkManager";

    TASKINFO() = default;
    TASKINFO(std::u16string target, int32_t requestId, int32_t eventId)
        : targetClass(std::move(target)), request(requestId), event(eventId) {}
    TASKINFO(const TASKINFO&) = delete;
    TASKINFO& operator=(const TASKINFO&) = delete;
    virtual ~TASKINFO() = default;

    std::u16string name;  // not used by the delivery
    std::u16string targetClass;
    int32_t request = 0;
    int32_t event = 0;
    intptr_t listener = 0;  // an interface pointer, or 0 for every listener
    std::unique_ptr<EventParams> params;
};
