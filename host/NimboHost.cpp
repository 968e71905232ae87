/*
 * Implements the host interface handed to the plug-in. Each entry describes its arguments in a
 * CallArguments object and updates its lists under the mutex. It then passes its result through
 * Record, which logs it in the CallRecorder at the slot's byte offset and returns it unchanged.
 * GetTable leaves the filling to HostTables, RegisterCallbacks keeps a copy of a bounded table,
 * and Callback reads entries back from the latest copy.
 */
#include "NimboHost.h"

#include "CallArguments.h"
#include "CallRecorder.h"
#include "HostTables.h"

namespace nimbo::host {

using DovezIduve3::SlotCount;
using DovezIduve3::SlotOf;
using DovezIduve3::TableSlot;

namespace {

constexpr int kGetTableSlot = 4;
constexpr int kRegisterCallbacksSlot = 5;

int32_t Record(int slot, const CallArguments& arguments, int32_t result) {
    CallRecorder::Instance().Record(
        HostCall{NimboHost::kRecordName, slot * 4, arguments.Str(), result});
    return result;
}

}  // namespace

int32_t NimboHost::Reserved(int slot) {
    return Record(slot, CallArguments(), 0);
}
int32_t NimboHost::HostReserved0() {
    return Reserved(0);
}
int32_t NimboHost::HostReserved1() {
    return Reserved(1);
}
int32_t NimboHost::HostReserved2() {
    return Reserved(2);
}
int32_t NimboHost::HostReserved3() {
    return Reserved(3);
}

int32_t NimboHost::GetTable(TableSlot* table, int32_t type) {
    CallArguments arguments;
    arguments.Int("type", type);
    if (table) {
        arguments.Int("size", table[0]);
    } else {
        arguments.Presence("table", table);
    }
    {
        std::lock_guard lock(m_mutex);
        // The type is kept even when Fill refuses it, so the request order also lists failed
        // requests.
        m_tableRequests.push_back(type);
    }
    return Record(kGetTableSlot, arguments, HostTables::Fill(type, table) ? 1 : 0);
}

int32_t NimboHost::RegisterCallbacks(int32_t pluginId, const TableSlot* table, int32_t type) {
    CallArguments arguments;
    arguments.Int("pluginId", pluginId).Int("type", type);
    if (!table) {
        return Record(kRegisterCallbacksSlot, arguments.Presence("table", table), 0);
    }
    const TableSlot size = table[0];
    arguments.Int("size", size);
    // A size below 4 or above kMaxCallbackTableSize is recorded and refused with 0, and nothing is
    // copied.
    if (size < 4 || size > kMaxCallbackTableSize) {
        return Record(kRegisterCallbacksSlot, arguments, 0);
    }
    CallbackRegistration registration{pluginId, type, {}};
    registration.slots.assign(table, table + SlotCount(static_cast<int32_t>(size)));
    {
        std::lock_guard lock(m_mutex);
        m_registrations.push_back(std::move(registration));
    }
    return Record(kRegisterCallbacksSlot, arguments, 1);
}

std::vector<int32_t> NimboHost::TableRequests() const {
    std::lock_guard lock(m_mutex);
    return m_tableRequests;
}

std::vector<CallbackRegistration> NimboHost::Registrations() const {
    std::lock_guard lock(m_mutex);
    return m_registrations;
}

TableSlot NimboHost::Callback(int32_t type, int32_t offset) const {
    std::lock_guard lock(m_mutex);
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it) {
        if (it->type != type) {
            continue;
        }
        const size_t slot = static_cast<size_t>(SlotOf(offset));
        // Offset 0 is the size slot and never returns a callback. An offset past the copied table
        // gives 0 rather than falling back to an older registration of the same type.
        return offset > 0 && slot < it->slots.size() ? it->slots[slot] : 0;
    }
    return 0;
}

}  // namespace nimbo::host
