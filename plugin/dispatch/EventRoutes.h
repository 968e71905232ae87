// How an events container turns a task into a call of its listener's event method: the
// container's table of requests (with the message for an event that does not belong to one) and
// of events (which method, and of which kind), and the delivery that ProcessEvent runs for one
// listener. Begin events pass (params, out answer) and answer what the listener wrote; End events
// pass (value, params) and Notice events (params), both answering 0. Runs on the user-interface
// thread.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "DovezIduve3/Automation.h"
#include "dispatch/DeliveryParams.h"
#include "dispatch/EventStub.h"
#include "dispatch/TaskInfo.h"
#include "support/DiagLog.h"

struct RequestRoute {
    int32_t request;
    const char16_t* unknownEventMessage;  // logged for an event the request does not hold
};

template <class Listener>
struct EventRoute {
    using Begin = HRESULT (Listener::*)(DovezIduve3::IEventParamsInfo*, int32_t*);
    using End = HRESULT (Listener::*)(intptr_t, DovezIduve3::IEventParamsInfo*);
    using Notice = HRESULT (Listener::*)(DovezIduve3::IEventParamsInfo*);

    int32_t request;
    int32_t event;
    std::variant<Begin, End, Notice> method;
};

template <class Listener>
struct EventRoutes {
    const char16_t* nullTaskMessage;
    const char16_t* unknownRequestMessage;
    std::span<const RequestRoute> requests;
    std::span<const EventRoute<Listener>> events;
    // Whether a task without parameters gives the listener no parameters object, rather than an
    // empty one.
    bool noParamsObjectWithoutParams = false;
};

// A listener's event interface, held for one delivery; null when it has none.
template <class Listener>
class CListenerInterface {
public:
    explicit CListenerInterface(DovezIduve3::IPVCUnknown* listener) {
        void* object = nullptr;
        if (listener != nullptr &&
            listener->QueryInterface(EventTableOf<Listener>::Get().InterfaceName(), &object) ==
                S_OK) {
            m_listener = static_cast<Listener*>(object);
        }
    }
    ~CListenerInterface() {
        if (m_listener != nullptr) {
            m_listener->Release();
        }
    }
    CListenerInterface(const CListenerInterface&) = delete;
    CListenerInterface& operator=(const CListenerInterface&) = delete;

    Listener* Get() const { return m_listener; }

private:
    Listener* m_listener = nullptr;
};

// ProcessEvent of a container: delivers task's event to one listener by the container's routes.
template <class Listener>
int DeliverEvent(const EventRoutes<Listener>& routes, DovezIduve3::IPVCUnknown* listener,
                 TASKINFO* task, intptr_t value) {
    if (task == nullptr) {
        DIAG_LOG(4, u"%s", routes.nullTaskMessage);
        return 0;
    }
    const CListenerInterface<Listener> events(listener);
    if (events.Get() == nullptr) {
        return 0;
    }
    const RequestRoute* request = nullptr;
    for (const RequestRoute& candidate : routes.requests) {
        if (candidate.request == task->request) {
            request = &candidate;
            break;
        }
    }
    if (request == nullptr) {
        DIAG_LOG(4, u"%s", routes.unknownRequestMessage);
        return 0;
    }
    const EventRoute<Listener>* route = nullptr;
    for (const EventRoute<Listener>& candidate : routes.events) {
        if (candidate.request == task->request && candidate.event == task->event) {
            route = &candidate;
            break;
        }
    }
    if (route == nullptr) {
        DIAG_LOG(4, u"%s", request->unknownEventMessage);
        return 0;
    }

    const CDeliveryParams params(task->params.get(), routes.noParamsObjectWithoutParams);
    const CEventStub<Listener> stub(events.Get());
    using Route = EventRoute<Listener>;
    if (const auto* begin = std::get_if<typename Route::Begin>(&route->method)) {
        int32_t answer = 0;
        stub.Fire(route->event, *begin, params.Get(), &answer);
        return answer;
    }
    if (const auto* end = std::get_if<typename Route::End>(&route->method)) {
        stub.Fire(route->event, *end, value, params.Get());
        return 0;
    }
    stub.Fire(route->event, std::get<typename Route::Notice>(route->method), params.Get());
    return 0;
}
