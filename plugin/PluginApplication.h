// The application object: owner of every component of the plug-in, built in a fixed order and
// started and stopped in a fixed order. There is one per process (GetApp); it is never deleted.
// It lives on the host's user-interface thread; other threads reach it only through its window.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "BackgroundManager.h"
#include "DataCacheInfo.h"
#include "LoginManager.h"
#include "MainWndManager.h"
#include "MsgWnd.h"
#include "NetworkManager.h"
#include "OrbNotifyEvent.h"
#include "PluginCall.h"
#include "RizarArizuApi.h"
#include "liveupdate/LiveUpdate.h"
#include "storage/LoginInfoStore.h"
#include "support/QAAutoTest.h"
#include "tasks/HelpCtNet.h"
#include "ucenter/InfoPush.h"
#include "ucenter/UserCenterTracker.h"

class CPluginApplication : private CMsgWnd::IHandler {
public:
    enum TimerId : UINT_PTR {
        kTimerPendingLogout = 1,
        kTimerStartupReport = 2,
        kTimerLoginReminder = 3,
    };
    static constexpr UINT kPendingLogoutPeriod = 300;
    static constexpr UINT kStartupReportPeriod = 3000;
    static constexpr UINT kLoginReminderDelay = 300000;

    // Event requests and events the application raises for itself.
    static constexpr int kRequestStart = 500;
    static constexpr int kRequestExit = 501;
    static constexpr int kEventInitBegin = 2000;
    static constexpr int kEventInitEnd = 2001;
    static constexpr int kEventExitBegin = 2002;
    static constexpr int kEventExitEnd = 2003;

    CPluginApplication();
    CPluginApplication(const CPluginApplication&) = delete;
    CPluginApplication& operator=(const CPluginApplication&) = delete;

    // 1 when every component that counts started, else 0; a second call returns 1 at once.
    int Init();
    void Exit();
    // Lets the legacy migration finish what needs a running plug-in.
    void FinishMigration();

    bool IsStarted() const { return m_started != 0; }
    bool IsExiting() const { return m_exiting != 0; }
    void SetExitingFlag(int exiting) { m_exiting = exiting; }

    // Sends a carried interface call to the window, from any thread: 0 when the window ran it, 1
    // when there is no window.
    intptr_t MarshalCall(PluginCall* call);

    CMsgWnd& GetMsgWnd() { return m_msgWnd; }
    CDataCacheInfo& GetDataCache() { return m_dataCache; }
    CBackgroundManager& GetBackgroundManager() { return m_backgroundManager; }
    CLoginInfoStore& GetLoginInfoStore() { return m_loginInfoStore; }
    CMainWndManager& GetMainWndManager() { return m_mainWndManager; }
    CLoginManager& GetLoginManager() { return m_loginManager; }
    CNetworkManager& GetNetworkManager() { return m_networkManager; }
    CRizarArizuApi& GetApi() { return m_api; }
    COrbNotifyEvent& GetOrbNotifyEvent() { return m_orbNotifyEvent; }

    // Hands the host the account picture of the cached account.
    void PushAccountPicture(const CDataCacheInfo::AccountState& account);

    // The four exit statistics items, as the last Exit computed them.
    const std::array<int, 4>& GetExitStatistics() const { return m_exitStatistics; }

    // Makes start-up step `step` (1 to 9) report a failure, so tests can see a failing start.
    void FailStartStepForTesting(int step) { m_failingStep = step; }

private:
    int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    void RaiseEvent(int request, int event, intptr_t value);
    int InitComponents();
    bool StepFails(int step, bool failed) const;
    void CollectExitStatistics();
    int DaysSinceLastLogin() const;

    CMsgWnd m_msgWnd;
    // The window as other threads see it: set once created, cleared before it is destroyed.
    std::atomic<HWND> m_callWindow{nullptr};
    CDataCacheInfo m_dataCache;
    CBackgroundManager m_backgroundManager;
    CLoginInfoStore m_loginInfoStore;
    CMainWndManager m_mainWndManager;
    CLoginManager m_loginManager;
    CNetworkManager m_networkManager;
    CRizarArizuApi m_api;
    CInfoPush m_infoPush;
    CUserCenterTracker m_userCenter;
    CLiveUpdate m_liveUpdate;
    COrbNotifyEvent m_orbNotifyEvent;
    CQAAutoTest m_qaAutoTest;
    CHelpCtNet m_helpCtNet;
    int m_exiting = 0;
    int m_started = 0;

    int m_failingStep = 0;
    std::array<int, 4> m_exitStatistics{};
};
