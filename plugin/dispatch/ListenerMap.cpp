/*
 * Keeps listeners in a map keyed by pointer value, so the map's order is address order.
 */
#include "dispatch/ListenerMap.h"

#include <cstring>

#include "nimbo/Module.h"

bool CListenerMap::Add(Listener* listener, HMODULE module) {
    // try_emplace leaves an existing entry and its module untouched.
    return m_listeners.try_emplace(reinterpret_cast<uintptr_t>(listener), module).second;
}

bool CListenerMap::Remove(Listener* listener) {
    return m_listeners.erase(reinterpret_cast<uintptr_t>(listener)) != 0;
}

bool CListenerMap::Contains(Listener* listener) const {
    return m_listeners.contains(reinterpret_cast<uintptr_t>(listener));
}

bool CListenerMap::ModuleMatches(const Listener* listener, HMODULE module) {
    if (module == nullptr) {
        return true;
    }
    if (listener == nullptr) {
        return false;
    }
    const void* methodTable = nullptr;
    // The object's first pointer-sized bytes, its table of methods, are copied out and looked up
    // by module.
    std::memcpy(&methodTable, static_cast<const void*>(listener), sizeof(methodTable));
    const HMODULE owner = nimbo::GetModuleHandleFromAddress(methodTable);
    return owner != nullptr && owner == module;
}
