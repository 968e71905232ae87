/*
 * Writes an account's login state in a fixed order: first the login data cache, then the
 * saved-account store. The host is told through PushAccountState only after both hold the new
 * state. Cookies are forgotten by clearing fields of a copy before it is written anywhere.
 */
#include "login/AccountRecorder.h"

#include "DataCacheInfo.h"
#include "HostSite.h"
#include "storage/LoginInfoStore.h"
#include "support/DiagLog.h"

CAccountRecorder::CAccountRecorder(CDataCacheInfo& cache, CLoginInfoStore& store,
                                   const CHostSite& host)
    : m_cache(cache), m_store(store), m_host(host) {}

void CAccountRecorder::StoreAsLoggedIn(LoginResultInfo info) const {
    m_store.ChooseAccountDataFolder(info, true);
    info.loginStatus = LoginStatus::LoggedIn;
    m_cache.SetLoginInfo(info);
    m_store.DeleteLoginInfo(info.orbZid, false);
    // A failed save is only logged; the cache and the host still get the logged-in state.
    if (m_store.SaveLoginInfo(info, true) == 0) {
        DIAG_LOG(2, u"CLoginManager::StoreAsLoggedIn失败，无法保存登录信息！");
    }
    m_host.PushAccountState(CHostSite::AccountPush::kWithPictureAndRefresh);
}

void CAccountRecorder::StoreAsLoggedOut(LoginResultInfo info, bool clearAuto,
                                        bool forgetPassword) const {
    // The status is set on the copy, and again in the cache after SetLoginInfo.
    info.loginStatus = LoginStatus::LoggedOut;
    if (clearAuto) {
        info.isAuto = 0;
    }
    if (forgetPassword) {
        ForgetCookies(info);
    }
    m_cache.SetLoginInfo(info);
    m_cache.SetLoginStatus(LoginStatus::LoggedOut);
    // As on login, a failed save is logged and the host is still told.
    if (m_store.SaveLoginInfo(info, true) == 0) {
        DIAG_LOG(2, u"CLoginManager::StoreAsLoggedOut失败，无法保存登录信息！");
    }
    m_host.PushAccountState(CHostSite::AccountPush::kWithPictureAndRefresh);
}

void CAccountRecorder::ForgetSavedPassword() const {
    LoginResultInfo account = m_cache.GetLoginInfo();
    ForgetCookies(account);
    m_cache.SetLoginInfo(account);
    // Unlike the two Store methods, the host is not told here, and a failed save is not logged.
    m_store.SaveLoginInfo(account, true);
}

// Clears the save-password flag and all three cookie fields (qt, q, t), leaving the rest of the
// account as it was.
void CAccountRecorder::ForgetCookies(LoginResultInfo& info) {
    info.isSavePass = 0;
    info.qt.clear();
    info.q.clear();
    info.t.clear();
}
