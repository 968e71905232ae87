// The application object: owner of every component of the plug-in, built in a fixed order and
// started and stopped in a fixed order, each component handed what it uses when it is made.
// There is one per process (GetApp); it is never deleted.
// It is the static automation object behind IApplication and the events container of the start,
// exit, server state and file sync events. It lives on the host's user-interface thread; other
// threads reach it only through its window, which runs every carried interface call (its own and
// its components') on that thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "BackgroundManager.h"
#include "DataCacheInfo.h"
#include "HostSite.h"
#include "LoginManager.h"
#include "NetworkManager.h"
#include "OrbNotifyEvent.h"
#include "RizarArizuApi.h"
#include "dispatch/EventsContainer.h"
#include "dispatch/MsgWnd.h"
#include "dispatch/PluginCall.h"
#include "liveupdate/LiveUpdate.h"
#include "mainwnd/MainWndManager.h"
#include "storage/LoginInfoStore.h"
#include "support/QAAutoTest.h"
#include "tasks/HelpCtNet.h"
#include "ucenter/InfoPush.h"
#include "ucenter/UserCenterTracker.h"
#include "ui/windows/UiCommandWnd.h"

class CPluginApplication : public CEventsContainer<DovezIduve3::IApplication>,
                           public ICallCarrier,
                           private CBackgroundManager::IApplicationEvents,
                           private CMsgWnd::IHandler {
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
    static constexpr int kRequestServerState = 502;
    static constexpr int kRequestFileSyncInfo = 503;
    static constexpr int kEventInitBegin = 2000;
    static constexpr int kEventInitEnd = 2001;
    static constexpr int kEventExitBegin = 2002;
    static constexpr int kEventExitEnd = 2003;
    static constexpr int kEventServerStateChanged = 2004;
    static constexpr int kEventFileSyncInfoChanged = 2005;

    // An application over what the host gave the plug-in; both outlive it.
    CPluginApplication(const CHostTables& hostTables, const CPluginState& pluginState);
    // An application of no host (tests and benchmarks): empty tables, never started.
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

    // IApplication: cross-thread stubs, except SetExitingFlag, which takes effect at once.
    DovezIduve3::ILoginManager* get_LoginManager() override;
    DovezIduve3::INetworkManager* get_NetworkManager() override;
    DovezIduve3::IMainWndManager* get_MainWndManager() override;
    int32_t GetServerNotices(int32_t key, int32_t* value, BSTR* text) override;
    int32_t LoadLoginInfo(DovezIduve3::ILoginInfo* info) override;
    int32_t GetLoginInfosCount() override;
    int32_t GetLoginInfos(int32_t index, DovezIduve3::ILoginInfo* info) override;
    int32_t SaveLoginInfo(DovezIduve3::ILoginInfo* info) override;
    int32_t LoadLoginInfos(DovezIduve3::ILoginInfoCollection* list) override;
    int32_t SaveLoginInfos(DovezIduve3::ILoginInfoCollection* list) override;
    int32_t LoadSectionLoginInfo(const char16_t* section, DovezIduve3::ILoginInfo* info) override;
    int32_t SaveSectionLoginInfo(const char16_t* section, DovezIduve3::ILoginInfo* info) override;
    void SetExitingFlag(int32_t exiting) override { m_exiting = exiting; }

    // Raises one of the application's own events (target class empty, every listener, no
    // parameters) with value.
    void RaiseEvent(int request, int event, intptr_t value);
    // Delivers a start, exit, server state or file sync event to one listener.
    int ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) override;

    // The implementations the dispatcher runs on the user-interface thread.
    DovezIduve3::ILoginManager* LoginManagerImpl();
    DovezIduve3::INetworkManager* NetworkManagerImpl();
    DovezIduve3::IMainWndManager* MainWndManagerImpl();
    // The notice of a backup category in the login data cache: 1 with its mark and a copy of its
    // text, else 0.
    int32_t GetServerNoticesImpl(int32_t key, int32_t* value, BSTR* text);
    // The saved accounts of the login info store, copied into and out of the host's objects; the
    // writers answer the store's result.
    int32_t LoadLoginInfoImpl(DovezIduve3::ILoginInfo* info);
    int32_t GetLoginInfosCountImpl();
    int32_t GetLoginInfosImpl(int32_t index, DovezIduve3::ILoginInfo* info);
    int32_t SaveLoginInfoImpl(DovezIduve3::ILoginInfo* info);
    int32_t LoadLoginInfosImpl(DovezIduve3::ILoginInfoCollection* list);
    int32_t SaveLoginInfosImpl(DovezIduve3::ILoginInfoCollection* list);
    int32_t LoadSectionLoginInfoImpl(const char16_t* section, DovezIduve3::ILoginInfo* info);
    int32_t SaveSectionLoginInfoImpl(const char16_t* section, DovezIduve3::ILoginInfo* info);

    // Sends a carried interface call to the window, from any thread: 0 when the window ran it, 1
    // when there is no window or the process carries the marker that keeps the plug-in inert.
    intptr_t MarshalCall(PluginCall* call) override;

    CMsgWnd& GetMsgWnd() { return m_msgWnd; }
    CDataCacheInfo& GetDataCache() { return m_dataCache; }
    CBackgroundManager& GetBackgroundManager() { return m_backgroundManager; }
    CLoginInfoStore& GetLoginInfoStore() { return m_loginInfoStore; }
    CMainWndManager& GetMainWndManager() { return m_mainWndManager; }
    CLoginManager& GetLoginManager() { return m_loginManager; }
    CNetworkManager& GetNetworkManager() { return m_networkManager; }
    CRizarArizuApi& GetApi() { return m_api; }
    COrbNotifyEvent& GetOrbNotifyEvent() { return m_orbNotifyEvent; }
    CHostSite& GetHostSite() { return m_hostSite; }
    // The window that takes the login window's commands; null before Init or when it could not
    // be made.
    HWND UiCommandWindow() const;

    // Makes start-up step `step` (1 to 9) report a failure, so tests can see a failing start.
    void FailStartStepForTesting(int step) { m_failingStep = step; }

private:
    // CBackgroundManager::IApplicationEvents
    void RaiseServerStateChanged() override;
    void RaiseFileSyncInfoChanged(intptr_t info) override;

    void DispatchMethod(const PluginCall& call) override;
    // A new listener hears OnInit_End(1) at once, whether or not the start has finished.
    void OnListenerAdded(Listener* listener) override;
    // Offers a carried call to every object that may be its target.
    void DispatchToComponents(const PluginCall* call);
    int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    int InitComponents();
    // The UI command window, through which the login manager opens its windows unless other
    // windows were installed, and its removal.
    void OpenUiCommands();
    void CloseUiCommands();
    bool StepFails(int step, bool failed) const;
    void RecordExitStatistics();
    void SendStartupReports();

    CMsgWnd m_msgWnd;
    // The window as other threads see it: set once created, cleared before it is destroyed.
    std::atomic<HWND> m_callWindow{nullptr};
    CDataCacheInfo m_dataCache;
    CHostSite m_hostSite;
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
    std::unique_ptr<X::CUiCommandWnd> m_uiCommands;
    std::atomic<int> m_exiting{0};  // set from any thread (SetExitingFlag is not carried)
    int m_started = 0;

    int m_failingStep = 0;
};
