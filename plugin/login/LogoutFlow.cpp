/*
 * Drives a decided logout from Begin, through CheckPending on each periodic check, to Finish.
 * Finish stores the account as logged out and tells the owner. WaitAtExit lets the plug-in's stop
 * wait for outstanding codes and a pending session end.
 */
#include "login/LogoutFlow.h"

#include "DataCacheInfo.h"
#include "DovezIduve3/AutomationIds.h"
#include "automation/AutomationStrings.h"
#include "tasks/TaskEndSession.h"

CLogoutFlow::CLogoutFlow(IOwner& owner, CDataCacheInfo& cache) : m_owner(owner), m_cache(cache) {}

bool CLogoutFlow::AsksToForgetCookies(DovezIduve3::IEventParamsInfo* params) {
    BSTR value = nullptr;
    // Only a successful lookup (1) with a value of exactly "1" asks to forget; a null params never
    // does.
    if (params == nullptr ||
        params->get_KeyValue(DovezIduve3::kClearSavedPasswordKey, &value) != 1) {
        return false;
    }
    return TakeBstr(value) == u"1";
}

void CLogoutFlow::Begin(bool forgetCookies) {
    m_running = true;
    m_forgetCookies = forgetCookies;
    m_codes.StartWait();
    // The wait starts before OnLogout_Begin is raised. A non-zero answer drops the codes and
    // finishes at once, without waiting.
    if (m_owner.RaiseLogoutBegin() != 0) {
        m_codes.Clear();
        Finish();
    }
}

void CLogoutFlow::CheckPending() {
    if (m_running && m_codes.FinishWaitIfDone()) {
        Finish();
    }
}

void CLogoutFlow::WaitAtExit() {
    if (m_codes.HasOutstanding()) {
        m_codes.WaitAtExit();
    }
    if (m_sessionEnded.valid()) {
        // Bounded by kSessionEndWait (10 s), so the stop waits at most that long for the server.
        m_sessionEnded.wait_for(kSessionEndWait);
    }
    m_codes.Clear();
}

void CLogoutFlow::Finish() {
    m_running = false;
    // Read before StoreLoggedOut, so the session end below still has the qt cookie being
    // forgotten.
    const LoginResultInfo account = m_cache.GetLoginInfo();
    m_owner.StoreLoggedOut(account, m_forgetCookies);
    if (m_forgetCookies && !account.qt.empty()) {
        // Forgotten here, the cookies end their session on the server too.
        auto endSession = std::make_unique<CTaskEndSession>(account.qt);
        m_sessionEnded = endSession->Done();
        m_owner.StartTask(std::move(endSession));
    }
    m_forgetCookies = false;
    m_owner.OnLoggedOut();
}
