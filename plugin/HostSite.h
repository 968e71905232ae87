// What the host gave the plug-in, as the components below the entry use it: the host's function
// tables, whether the plug-in is running, the command-line marker that keeps it inert, and the
// push of the cached account to the host's toolbar. Made by the application over the tables and
// the start state the entry keeps for the module; pushes run on the user-interface thread.
#pragma once

#include "DataCacheInfo.h"
#include "HostTables.h"
#include "PluginState.h"

class CHostSite {
public:
    // What a push hands the host besides the account's name and state.
    enum class AccountPush {
        kNameAndState,
        kWithPictureAndRefresh,  // the account picture first, the toolbar's refresh last
    };

    CHostSite(const CHostTables& tables, const CPluginState& state, CDataCacheInfo& cache);

    const CHostTables& Tables() const { return m_tables; }
    bool IsPluginReady() const { return m_state.IsReady(); }
    bool HasSessionMarker() const { return CPluginState::HasSessionMarker(); }

    // Pushes the cached account to the host's toolbar: its name, then its state.
    void PushAccountState(AccountPush push) const;

private:
    void PushAccountPicture(const CDataCacheInfo::AccountState& account) const;

    const CHostTables& m_tables;
    const CPluginState& m_state;
    CDataCacheInfo& m_cache;
};
