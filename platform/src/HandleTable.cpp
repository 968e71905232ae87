/*
 * Keeps the open handles in a map from numeric value to a shared object. Add issues each value and
 * stores the object; Find and Close look values up under one mutex. Close releases the table's
 * reference only after unlocking, and AtExit tells every object still open that the process is
 * ending.
 */
#include "HandleTable.h"

#include <cstdlib>
#include <vector>

namespace nimbo::detail {

HandleTable& HandleTable::Instance() {
    // The table is allocated once and never deleted; the atexit hook is registered within that
    // same one-time initialization.
    static auto* table = [] {
        auto* made = new HandleTable;
        std::atexit(&HandleTable::AtExit);
        return made;
    }();
    return *table;
}

HANDLE HandleTable::Add(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(m_mutex);
    // Multiples of four, as Windows hands them out, never reused.
    m_lastValue += 4;
    m_objects.emplace(m_lastValue, std::move(object));
    return reinterpret_cast<HANDLE>(m_lastValue);
}

std::shared_ptr<KernelObject> HandleTable::Find(HANDLE handle) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == m_objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

bool HandleTable::Close(HANDLE handle) {
    std::shared_ptr<KernelObject> closed;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_objects.find(reinterpret_cast<uintptr_t>(handle));
        if (found == m_objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Moving the reference out before erase means the object is destroyed, if this is its last
        // reference, when closed goes out of scope after the lock is released.
        closed = std::move(found->second);
        m_objects.erase(found);
    }
    // The object goes away here, outside the lock, unless a caller still uses it.
    return true;
}

void HandleTable::AtExit() {
    HandleTable& table = Instance();
    std::vector<std::shared_ptr<KernelObject>> open;
    {
        std::lock_guard lock(table.m_mutex);
        // The open objects are copied under the lock, so AtProcessExit runs below with the lock
        // released.
        for (const auto& [value, object] : table.m_objects) {
            open.push_back(object);
        }
    }
    for (const auto& object : open) {
        object->AtProcessExit();
    }
}

}  // namespace nimbo::detail
