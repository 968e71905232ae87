/*
 * Pushes the cached account to the host's toolbar through the host tables. PushAccountState reads
 * one snapshot of the account state and, when asked, hands over the picture first and requests a
 * refresh last.
 */
#include "HostSite.h"

#include "DovezIduve3/ImageHandle.h"
#include "ui/windows/AccountPicture.h"

CHostSite::CHostSite(const CHostTables& tables, const CPluginState& state, CDataCacheInfo& cache)
    : m_tables(tables), m_state(state), m_cache(cache) {}

void CHostSite::PushAccountState(AccountPush push) const {
    const CDataCacheInfo::AccountState account = m_cache.GetAccountState();
    if (push == AccountPush::kWithPictureAndRefresh) {
        PushAccountPicture(account);
    }
    m_tables.SetAccountName(account.userName.c_str());
    // The second flag is 1 only when the account is marked automatic and still holds a cookie
    // (qt); an automatic account with an empty qt reports 0.
    m_tables.SetAccountState(account.loginStatus == LoginStatus::LoggedIn ? 1 : 0,
                             account.isAuto != 0 && !account.qt.empty() ? 1 : 0);
    if (push == AccountPush::kWithPictureAndRefresh) {
        m_tables.Refresh();
    }
}

void CHostSite::PushAccountPicture(const CDataCacheInfo::AccountState& account) const {
    const auto picture = X::AccountPicture::For(account.userName, account.headImagePath);
    if (!picture) {
        return;
    }
    const DovezIduve3::ImageHandleData image{picture->GetSize().width, picture->GetSize().height,
                                             picture->Stride(), picture->Pixels()};
    // The record lives on this stack frame, so the address the host receives is valid only until
    // this method returns.
    m_tables.SetAccountPicture(reinterpret_cast<intptr_t>(&image));
}
