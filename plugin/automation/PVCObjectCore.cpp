/*
 * Holds the count, flags and method table behind every automation object's first six slots.
 * CPVCObject forwards QueryInterface, AddRef, Release and GetIDsOfNames here and destroys the
 * object itself when Release reports that it should. Static objects bypass the count entirely.
 */
#include "automation/PVCObjectCore.h"

#include <string_view>

#include "DovezIduve3/AutomationIds.h"
#include "automation/AutomationTables.h"

namespace Name = DovezIduve3::InterfaceName;

CPVCObjectCore::CPVCObjectCore(const CMethodTable& table, int flags)
    : m_table(table), m_flags(flags) {}

bool CPVCObjectCore::Answers(const char16_t* interfaceName) const {
    if (interfaceName == nullptr) {
        return false;
    }
    const std::u16string_view name(interfaceName);
    // The main table's interface is checked first; IEventsContainer counts only for container
    // objects, while IPVCDispatch and IPVCUnknown are answered by every object.
    return m_table.IsInterface(interfaceName) ||
           (IsEventsContainer() && name == Name::kIEventsContainer) ||
           name == Name::kIPVCDispatch || name == Name::kIPVCUnknown;
}

int32_t CPVCObjectCore::AddRef() {
    if (IsStatic()) {
        return 1;
    }
    // fetch_add returns the old value, so the + 1 gives the count after this AddRef.
    return m_count.fetch_add(1) + 1;
}

int32_t CPVCObjectCore::Release(bool* destroy) {
    *destroy = false;
    if (IsStatic()) {
        return 1;
    }
    int32_t count = m_count.load();
    // The compare-exchange loop stops at zero, so a surplus Release never drives the count
    // negative.
    while (count > 0 && !m_count.compare_exchange_weak(count, count - 1)) {
    }
    // A Release on a count already at 0 still reports destroy.
    const int32_t now = count > 0 ? count - 1 : 0;
    *destroy = now == 0;
    return now;
}

HRESULT CPVCObjectCore::GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                                      int32_t* id) const {
    // A container knows its listener methods whatever interface it is asked about.
    if (IsEventsContainer() && id != nullptr && kEventsContainerTable.FindId(methodName, id)) {
        // The listener methods win over the main table whatever interface name is passed.
        return S_OK;
    }
    return m_table.Lookup(interfaceName, methodName, id);
}
