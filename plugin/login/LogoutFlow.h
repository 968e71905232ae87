// The logout of the current account once it is decided: the wait for the logout codes the
// browser's components hold, the account stored as logged out, and the end of the account's
// session on the server when its cookies are forgotten. The confirmation before it is the login
// manager's. Lives on the user-interface thread.
#pragma once

#include <chrono>
#include <future>
#include <memory>

#include "DovezIduve3/Automation.h"
#include "LogoutCodes.h"

class CDataCacheInfo;
class CTask;
struct LoginResultInfo;

class CLogoutFlow {
public:
    // What the flow needs of the login manager.
    class IOwner {
    public:
        // Raises OnLogout_Begin; a non-zero answer ends the logout at once.
        virtual int RaiseLogoutBegin() = 0;
        // Stores account as logged out, its cookies forgotten or kept.
        virtual void StoreLoggedOut(const LoginResultInfo& account, bool forgetCookies) = 0;
        // Queues task on the account worker; false (task deleted) when there is none.
        virtual bool StartTask(std::unique_ptr<CTask> task) = 0;
        // The logout ended: OnLogout_End and what waited for it.
        virtual void OnLoggedOut() = 0;

    protected:
        ~IOwner() = default;
    };

    CLogoutFlow(IOwner& owner, CDataCacheInfo& cache);

    // A logout without a window asks nobody; its caller may ask for the cookies to be forgotten
    // with the parameter "ClearSavedPassword" = "1", as the confirmation's check box does.
    static bool AsksToForgetCookies(DovezIduve3::IEventParamsInfo* params);

    // Starts the logout of the cached account; forgetCookies also forgets its saved cookies.
    void Begin(bool forgetCookies);
    bool IsRunning() const { return m_running; }
    // The periodic check of a running logout: finishes it once its wait is over.
    void CheckPending();
    // At the plug-in's stop: waits for the outstanding codes, and for a while for the session
    // end of a forgetting logout just before.
    void WaitAtExit();

    CLogoutCodes& Codes() { return m_codes; }

private:
    void Finish();

    static constexpr std::chrono::seconds kSessionEndWait{10};

    IOwner& m_owner;
    CDataCacheInfo& m_cache;
    CLogoutCodes m_codes;
    // Ready when the session of the last forgetting logout has been ended on the server.
    std::future<void> m_sessionEnded;
    bool m_running = false;
    bool m_forgetCookies = false;
};
