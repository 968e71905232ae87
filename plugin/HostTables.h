// The host's four function tables, filled once by Ext_Init, and typed calls into them. An entry
// the host left at 0 is skipped and counts as result 0. Used on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

#include "DovezIduve3/HostInterface.h"

class CHostTables {
public:
    // Asks the host for its tables in the order the host expects: 3, 2, 1 (then the menu context),
    // 0.
    void Fetch(DovezIduve3::INimboHost* host);

    int32_t Refresh() const;
    intptr_t CurrentFrame() const;
    // Entry 288: the host writes the settings of profile to path; non-zero when it did.
    int32_t SyncValues(const char16_t* profile, const char16_t* path) const;
    int32_t OpenUrl(intptr_t frame, const char16_t* url, int32_t mode) const;
    intptr_t FrameWindow(intptr_t frame) const;
    int32_t AccountButtonRect(intptr_t frame, int32_t rect[4]) const;
    int32_t SetAccountPicture(intptr_t image) const;
    int32_t DisplayMode() const;
    int32_t SetAccountName(const char16_t* text) const;
    int32_t SetAccountState(int32_t loggedIn, int32_t automatic) const;
    intptr_t MenuContext() const { return m_menuContext; }

private:
    template <typename Fn, size_t N>
    static Fn Entry(const std::array<DovezIduve3::TableSlot, N>& table, int32_t byteOffset) {
        return reinterpret_cast<Fn>(table[DovezIduve3::SlotOf(byteOffset)]);
    }

    std::array<DovezIduve3::TableSlot, DovezIduve3::SlotCount(DovezIduve3::kHostAppTableSize)>
        m_app{};
    std::array<DovezIduve3::TableSlot, DovezIduve3::SlotCount(DovezIduve3::kHostFrameTableSize)>
        m_frame{};
    std::array<DovezIduve3::TableSlot, DovezIduve3::SlotCount(DovezIduve3::kHostMenuTableSize)>
        m_menu{};
    std::array<DovezIduve3::TableSlot, DovezIduve3::SlotCount(DovezIduve3::kHostReservedTableSize)>
        m_reserved{};
    intptr_t m_menuContext = 0;
};
