// The listeners of one events container, visited in increasing order of their interface
// pointers, each with the module handle its code was registered with (null: never checked).
// Lives on the user-interface thread and needs no lock. A walk tolerates listeners that add or
// remove listeners (themselves included) while they are being called.
#pragma once

#include <cstdint>
#include <map>

#include "DovezIduve3/Automation.h"
#include "nimbo/WinTypes.h"

class CListenerMap {
public:
    using Listener = DovezIduve3::IPVCUnknown;

    // Stores the listener with its module; false when it was already stored (its first module
    // is kept).
    bool Add(Listener* listener, HMODULE module);
    // False when the listener was not stored.
    bool Remove(Listener* listener);
    bool Contains(Listener* listener) const;
    bool IsEmpty() const { return m_listeners.empty(); }

    // Calls visit(listener, module) for each listener in pointer order until it returns true;
    // true when a visit did. Each step looks up the next listener above the one just visited, so
    // listeners removed meanwhile are not called and the walk never touches a stale entry.
    template <class Visit>
    bool VisitInOrder(Visit visit) const {
        for (auto entry = m_listeners.begin(); entry != m_listeners.end();) {
            const uintptr_t visited = entry->first;
            if (visit(reinterpret_cast<Listener*>(visited), entry->second)) {
                return true;
            }
            entry = m_listeners.upper_bound(visited);
        }
        return false;
    }

    // The module check: passes when module is null; otherwise only when the listener's table of
    // methods (the first pointer of the object) lies in that module. Reads the object as it is.
    static bool ModuleMatches(const Listener* listener, HMODULE module);

private:
    std::map<uintptr_t, HMODULE> m_listeners;
};
