// The event half of every events container: the container's listeners, the second listener map
// the background manager installs, and the raising of a task's event to them. It knows nothing of
// the container's interface, so the background manager can raise events in any container it is
// handed. Lives on the user-interface thread.
#pragma once

#include <cstdint>

#include "DovezIduve3/Automation.h"
#include "dispatch/ListenerMap.h"
#include "dispatch/TaskInfo.h"

class CEventSource {
public:
    using Listener = DovezIduve3::IPVCUnknown;

    // Raises the event of task: first to the listeners of the second map (their answers do not
    // count), then to the task's own listener if it names one (unchecked), else to this
    // container's listeners in pointer order, skipping those whose module check fails and
    // stopping with 1 at the first whose delivery answers non-zero.
    int FireEvent(TASKINFO* task, intptr_t value);

    // Delivers task's event to one listener; a non-zero answer ends the delivery.
    virtual int ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) = 0;

    // The background manager's listeners, who hear every event of this container; null removes.
    void SetSecondListenerMap(CListenerMap* listeners) { m_secondListeners = listeners; }
    CListenerMap& Listeners() { return m_listeners; }

protected:
    CEventSource() = default;
    ~CEventSource() = default;

private:
    CListenerMap m_listeners;
    CListenerMap* m_secondListeners = nullptr;
};
