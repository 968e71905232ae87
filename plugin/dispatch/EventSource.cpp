/*
 * Raises a task's event through the container's ProcessEvent, with the second map first.
 */
#include "dispatch/EventSource.h"

int CEventSource::FireEvent(TASKINFO* task, intptr_t value) {
    if (task == nullptr) {
        return 0;
    }
    // A true answer stops a walk. In the second map it ends that walk without changing the result.
    const auto deliver = [&](Listener* listener, HMODULE module) {
        return CListenerMap::ModuleMatches(listener, module) &&
               ProcessEvent(listener, task, value) != 0;
    };
    if (m_secondListeners != nullptr) {
        m_secondListeners->VisitInOrder(deliver);
    }
    if (task->listener != 0) {
        return ProcessEvent(reinterpret_cast<Listener*>(task->listener), task, value);
    }
    return m_listeners.VisitInOrder(deliver) ? 1 : 0;
}
