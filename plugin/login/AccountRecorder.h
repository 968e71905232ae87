// Keeps the current account where the plug-in and the host see it: the login data cache, the
// saved-account store, and the account state pushed to the host. Lives on the user-interface
// thread.
#pragma once

#include "storage/LoginResultInfo.h"

class CDataCacheInfo;
class CHostSite;
class CLoginInfoStore;

class CAccountRecorder {
public:
    CAccountRecorder(CDataCacheInfo& cache, CLoginInfoStore& store, const CHostSite& host);

    // info as the logged-in account: its data folder chosen, its section written afresh (so keys
    // an earlier version left in it go).
    void StoreAsLoggedIn(LoginResultInfo info) const;
    // info as logged out: the saved account keeps its cookies unless forgetPassword; the cache
    // forgets them with the account key.
    void StoreAsLoggedOut(LoginResultInfo info, bool clearAuto, bool forgetPassword) const;
    // The current account no longer saves its password or cookies, in the cache and the store.
    void ForgetSavedPassword() const;

private:
    static void ForgetCookies(LoginResultInfo& info);

    CDataCacheInfo& m_cache;
    CLoginInfoStore& m_store;
    const CHostSite& m_host;
};
