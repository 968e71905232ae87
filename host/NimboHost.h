// The host object handed to Ext_Init. It fills the host tables the plug-in asks for, keeps the
// callback tables the plug-in registers (copied, so the host can call them later), and keeps the
// order of both kinds of request. Each call is also recorded in the CallRecorder under
// "INimboHost" at its slot's 32-bit byte offset. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "DovezIduve3/HostInterface.h"

namespace nimbo::host {

// A callback table as the plug-in registered it: slot 0 holds its size in bytes.
struct CallbackRegistration {
    int32_t pluginId = 0;
    int32_t type = 0;
    std::vector<DovezIduve3::TableSlot> slots;

    int32_t Size() const { return slots.empty() ? 0 : static_cast<int32_t>(slots[0]); }
};

class NimboHost final : public DovezIduve3::INimboHost {
public:
    static constexpr const char* kRecordName = "INimboHost";
    // A larger claimed size is taken for a fault: the host would read past the caller's table.
    static constexpr int32_t kMaxCallbackTableSize = 4096;

    NimboHost() = default;
    NimboHost(const NimboHost&) = delete;
    NimboHost& operator=(const NimboHost&) = delete;

    int32_t HostReserved0() override;
    int32_t HostReserved1() override;
    int32_t HostReserved2() override;
    int32_t HostReserved3() override;
    int32_t GetTable(DovezIduve3::TableSlot* table, int32_t type) override;
    int32_t RegisterCallbacks(int32_t pluginId, const DovezIduve3::TableSlot* table,
                              int32_t type) override;

    // Table types in the order they were asked for.
    std::vector<int32_t> TableRequests() const;
    // Callback tables in the order they were registered.
    std::vector<CallbackRegistration> Registrations() const;
    // The entry at a byte offset of the latest callback table of a type; 0 when there is none.
    DovezIduve3::TableSlot Callback(int32_t type, int32_t offset) const;

    template <typename Function>
    Function CallbackAs(int32_t type, int32_t offset) const {
        return reinterpret_cast<Function>(Callback(type, offset));
    }

private:
    int32_t Reserved(int slot);

    mutable std::mutex m_mutex;
    std::vector<int32_t> m_tableRequests;
    std::vector<CallbackRegistration> m_registrations;
};

}  // namespace nimbo::host
