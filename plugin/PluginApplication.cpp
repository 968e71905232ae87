/*
 * Builds and wires every component, starts them in a fixed order, stops them again and serves the
 * host's application interface. The public interface methods pass a method id and arguments to
 * CallForPointer or CallForResult. MarshalCall sends such a record to the message window as
 * WM_PLUGIN_CALL, and OnMessage hands it to every component's DispatchCall. Here kCalls maps each
 * method id to its Impl function. Start, exit and state-change events go out through RaiseEvent
 * and the route tables. Timers on the same window run the pending-logout check, the start-up
 * reports and a one-shot login reminder.
 */
#include "PluginApplication.h"

#include "automation/AutomationStrings.h"
#include "automation/LoginInfo.h"
#include "common/PluginPaths.h"
#include "dispatch/EventRoutes.h"
#include "nimbo/Message.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "support/DailyReport.h"
#include "support/DiagLog.h"
#include "support/ExitStatistics.h"
#include "support/MachineIdentity.h"
#include "support/NetworkAnomalyReport.h"
#include "ui/toolkit/Gl.h"

namespace {

using namespace DovezIduve3;
namespace Id = DovezIduve3::MethodId::Application;

using AppEvent = EventRoute<IApplicationEvent>;

// Each request id with the log text used when an event names a request missing from this list.
constexpr RequestRoute kRequests[] = {
    {CPluginApplication::kRequestStart, u"Fire_OnInit失败，未知的rspid！"},
    {CPluginApplication::kRequestExit, u"Fire_OnExit失败，未知的rspid！"},
    {CPluginApplication::kRequestServerState, u"Fire_OnServerStateInfo_Changed失败，未知的rspid！"},
    {CPluginApplication::kRequestFileSyncInfo, u"Fire_OnFileSyncInfo_Changed失败，未知的rspid！"},
};

// Pairs each request and event id with the listener method that delivers it.
constexpr AppEvent kEvents[] = {
    {CPluginApplication::kRequestStart, CPluginApplication::kEventInitBegin,
     &IApplicationEvent::OnInit_Begin},
    {CPluginApplication::kRequestStart, CPluginApplication::kEventInitEnd,
     &IApplicationEvent::OnInit_End},
    {CPluginApplication::kRequestExit, CPluginApplication::kEventExitBegin,
     &IApplicationEvent::OnExit_Begin},
    {CPluginApplication::kRequestExit, CPluginApplication::kEventExitEnd,
     &IApplicationEvent::OnExit_End},
    {CPluginApplication::kRequestServerState, CPluginApplication::kEventServerStateChanged,
     &IApplicationEvent::OnServerStateInfo_Changed},
    {CPluginApplication::kRequestFileSyncInfo, CPluginApplication::kEventFileSyncInfoChanged,
     &IApplicationEvent::OnFileSyncInfo_Changed},
};

// Joins the two tables with the texts logged for a null task and for an unknown request.
const EventRoutes<IApplicationEvent> kRoutes{
    u"CPluginApplication::ProcessEvent失败，TASKINFO为NULL！",
    u"CApplicationEventStub失败，未知的reqid！",
    kRequests,
    kEvents,
};

// Each application method id and the Impl function that runs it on the message window's thread.
constexpr CallEntry<CPluginApplication> kCalls[] = {
    {Id::get_LoginManager, kRunCall<&CPluginApplication::LoginManagerImpl>},
    {Id::get_NetworkManager, kRunCall<&CPluginApplication::NetworkManagerImpl>},
    {Id::get_MainWndManager, kRunCall<&CPluginApplication::MainWndManagerImpl>},
    {Id::GetServerNotices, kRunCall<&CPluginApplication::GetServerNoticesImpl>},
    {Id::LoadLoginInfo, kRunCall<&CPluginApplication::LoadLoginInfoImpl>},
    {Id::GetLoginInfosCount, kRunCall<&CPluginApplication::GetLoginInfosCountImpl>},
    {Id::GetLoginInfos, kRunCall<&CPluginApplication::GetLoginInfosImpl>},
    {Id::SaveLoginInfo, kRunCall<&CPluginApplication::SaveLoginInfoImpl>},
    {Id::LoadLoginInfos, kRunCall<&CPluginApplication::LoadLoginInfosImpl>},
    {Id::SaveLoginInfos, kRunCall<&CPluginApplication::SaveLoginInfosImpl>},
    {Id::LoadSectionLoginInfo, kRunCall<&CPluginApplication::LoadSectionLoginInfoImpl>},
    {Id::SaveSectionLoginInfo, kRunCall<&CPluginApplication::SaveSectionLoginInfoImpl>},
};

// Used by the default constructor, which has no host tables or plug-in state to pass on.
const CHostTables kNoHostTables;
const CPluginState kNeverStarted;

}  // namespace

CPluginApplication::CPluginApplication() : CPluginApplication(kNoHostTables, kNeverStarted) {}

// Members are built in their declaration order, whatever the order of this list. Several of them
// receive references to members named after them here.
CPluginApplication::CPluginApplication(const CHostTables& hostTables,
                                       const CPluginState& pluginState)
    : CEventsContainer(kApplicationTable, *this),
      m_msgWnd(this),
      m_dataCache(CPluginPaths::DataFolder(), CPluginPaths::HostVersion(),
                  CPluginPaths::OwnVersion(), CPluginPaths::HostBaseName()),
      m_hostSite(hostTables, pluginState, m_dataCache),
      m_backgroundManager(*this,
                          {*this, m_loginManager, m_networkManager, m_mainWndManager, *this}),
      m_loginInfoStore(&m_dataCache),
      m_mainWndManager(*this, *this),
      m_loginManager({*this, *this, m_hostSite, m_exiting, m_dataCache, m_loginInfoStore,
                      m_backgroundManager, m_mainWndManager, m_orbNotifyEvent, m_msgWnd,
                      m_networkManager}),
      m_networkManager(*this, *this, m_dataCache, m_backgroundManager),
      m_api(m_networkManager),
      m_orbNotifyEvent(m_mainWndManager, m_dataCache, m_loginInfoStore) {
    // A failed Create only logs; m_callWindow then takes whatever handle the window has, and while
    // that is null MarshalCall answers 1 without sending.
    if (!m_msgWnd.Create(CMsgWnd::MakeUniqueClassName())) {
        DIAG_LOG(2, u"%s::InitMessageWnd失败！", u"CPluginApplication");
    }
    m_callWindow = m_msgWnd.GetHwnd();
}

// SendMessageW runs the call synchronously on the window's thread. OnMessage answers 1 for
// WM_PLUGIN_CALL, so a delivered call gives 0. A missing window, a session marker or a zero answer
// gives 1.
intptr_t CPluginApplication::MarshalCall(PluginCall* call) {
    const HWND window = m_callWindow.load();
    if (window == nullptr || m_hostSite.HasSessionMarker()) {
        return 1;
    }
    return SendMessageW(window, WM_PLUGIN_CALL, reinterpret_cast<WPARAM>(call), 0) != 0 ? 0 : 1;
}

int CPluginApplication::Init() {
    // A second Init returns 1 at once, leaving the timers and components as they are.
    if (m_started != 0) {
        return 1;
    }
    m_started = 1;
    const HWND window = m_msgWnd.GetHwnd();
    if (window != nullptr) {
        SetTimer(window, kTimerPendingLogout, kPendingLogoutPeriod, nullptr);
        SetTimer(window, kTimerStartupReport, kStartupReportPeriod, nullptr);
        SetTimer(window, kTimerLoginReminder, kLoginReminderDelay, nullptr);
    }
    // The lambda keeps a reference to the host tables and looks up the current frame's window each
    // time it is asked. Exit clears it again.
    SetNetworkAnomalyOwner([&tables = m_hostSite.Tables()] {
        return reinterpret_cast<HWND>(tables.FrameWindow(tables.CurrentFrame()));
    });
    // Listeners see InitBegin, then InitEnd carrying the start result; the user centre starts
    // whether or not the components did.
    RaiseEvent(kRequestStart, kEventInitBegin, 0);
    const int result = InitComponents();
    m_userCenter.Start();
    RaiseEvent(kRequestStart, kEventInitEnd, result);
    return result;
}

// m_failingStep forces one step down its failure path. For example, 6 makes the login-manager step
// log and return 0 even when its Init succeeded. Steps 5 and 8 can fail only this way.
bool CPluginApplication::StepFails(int step, bool failed) const {
    return failed || step == m_failingStep;
}

// The fixed start order; a failure is logged and never stops the sequence.
int CPluginApplication::InitComponents() {
    // Steps 1 to 3 only log on failure; steps 4 to 9 also turn the result to 0.
    int result = 1;
    if (StepFails(1, !m_qaAutoTest.Init())) {
        DIAG_LOG(4, u"GetQAAutoTest()->Init() 失败！");
    }
    const std::u16string deltaNet = CPluginPaths::HostFolderFile(u"DeltaNet.so");
    if (StepFails(2, m_helpCtNet.Init(deltaNet) != 0)) {
        DIAG_LOG(2, u"CHelpCtNet::Init(%s)失败！", deltaNet.c_str());
    }
    if (StepFails(3, m_orbNotifyEvent.Init() == 0)) {
        DIAG_LOG(2, u"GetOrbNotifyEvent()->Init() 失败！");
    }
    if (StepFails(4, !m_backgroundManager.Init())) {
        DIAG_LOG(2, u"GetBackgroundManager()->Init() 失败！");
        result = 0;
    }
    m_networkManager.Init();
    if (StepFails(5, false)) {
        DIAG_LOG(2, u"GetNetworkManager()->Init() 失败！");
        result = 0;
    }
    // The executor is in place before the login manager starts; Exit removes it right after the
    // login manager stops.
    m_mainWndManager.SetCommandExecutor(&m_loginManager.GetSyncConfig());
    if (StepFails(6, m_loginManager.Init() == 0)) {
        DIAG_LOG(2, u"GetLoginManager()->Init() 失败！");
        result = 0;
    }
    if (StepFails(7, !X::gl::Init(CPluginPaths::OwnModule()))) {
        DIAG_LOG(2, u"X::gl::Init() 失败！");
        result = 0;
    }
    OpenUiCommands();
    if (StepFails(8, false)) {
        DIAG_LOG(2, u"GetMainWnd()->Init() 失败！");
        result = 0;
    }
    if (StepFails(9, !m_infoPush.Init())) {
        DIAG_LOG(2, u"GetInfoPush()->Init() 失败！");
        result = 0;
    }
    return result;
}

void CPluginApplication::OpenUiCommands() {
    // The window object is kept only when Create succeeds; otherwise the unique pointer frees it
    // on return.
    auto commands = std::make_unique<X::CUiCommandWnd>(
        X::PluginServices{m_loginManager, m_loginInfoStore, m_dataCache, m_hostSite.Tables()});
    if (!commands->Create()) {
        return;
    }
    m_uiCommands = std::move(commands);
    // Dialogs already set on the login manager are left alone, and CloseUiCommands clears them
    // only while they are still this window.
    if (m_loginManager.GetDialogs() == nullptr) {
        m_loginManager.SetDialogs(m_uiCommands.get());
    }
}

void CPluginApplication::CloseUiCommands() {
    if (!m_uiCommands) {
        return;
    }
    if (m_loginManager.GetDialogs() == m_uiCommands.get()) {
        m_loginManager.SetDialogs(nullptr);
    }
    m_uiCommands.reset();
}

HWND CPluginApplication::UiCommandWindow() const {
    return m_uiCommands ? m_uiCommands->Handle() : nullptr;
}

void CPluginApplication::FinishMigration() {
    const int partner = m_liveUpdate.RememberedPartnerType();
    // Only remembered partner types 2 and 3 are forgotten; any other value stays.
    if (partner == 2 || partner == 3) {
        m_liveUpdate.ForgetPartner();
    }
}

void CPluginApplication::Exit() {
    // Exit does nothing unless Init ran, and it resets m_started at the end so the pair can run
    // again.
    if (m_started == 0) {
        return;
    }
    // Statistics are taken before any component stops, while the login manager and cache can still
    // be asked. The two exit events follow back to back, the second carrying 1.
    RecordExitStatistics();
    RaiseEvent(kRequestExit, kEventExitBegin, 0);
    RaiseEvent(kRequestExit, kEventExitEnd, 1);

    m_loginManager.Exit();
    m_mainWndManager.SetCommandExecutor(nullptr);
    CloseUiCommands();
    m_networkManager.Exit();
    m_backgroundManager.Exit();
    m_userCenter.Stop();
    m_infoPush.Exit();
    X::gl::Exit();
    m_orbNotifyEvent.Exit();
    m_helpCtNet.Exit();
    m_qaAutoTest.Exit();
    SetNetworkAnomalyOwner(nullptr);
    // The call window is cleared before the window is destroyed, so a MarshalCall from then on
    // answers 1 instead of sending to a dead handle.
    m_callWindow = nullptr;
    m_msgWnd.Destroy();
    m_started = 0;
}

void CPluginApplication::RecordExitStatistics() {
    // For example, an empty appUserDataPath records the statistics under DataSubFolder.
    const CDataCacheInfo::AccountState account = m_dataCache.GetAccountState();
    // Logged out, the account's data folder is the shared "data/" folder.
    const std::u16string accountFolder =
        account.appUserDataPath.empty() ? CPluginPaths::DataSubFolder() : account.appUserDataPath;
    CExitStatistics::Record({m_loginManager.IsLoginedImpl() != 0, account.loginStatus,
                             account.accountType, account.isAuto != 0},
                            accountFolder);
}

// The host's version goes into the start-up reports: until it can be read, the timer fires again.
void CPluginApplication::SendStartupReports() {
    const std::u16string hostVersion = CPluginPaths::HostVersion();
    // The timer keeps running and this runs again on its next tick. Once the version is read, the
    // timer is killed before sending, so the reports go out once.
    if (hostVersion.empty()) {
        return;
    }
    KillTimer(m_msgWnd.GetHwnd(), kTimerStartupReport);
    CDailyReport::SendStartupReports(hostVersion, CPluginPaths::OwnVersion(), GetMachineId());
}

// Timer and call messages answer 1, the API's message range answers whatever m_api returns, and
// anything else answers 0.
int CPluginApplication::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        OnTimer(wParam);
        return 1;
    }
    if (message == WM_PLUGIN_CALL) {
        DispatchToComponents(reinterpret_cast<const PluginCall*>(wParam));
        return 1;
    }
    if (message >= CRizarArizuApi::kFirstMessage && message <= CRizarArizuApi::kLastMessage) {
        return m_api.OnMessage(message, wParam, lParam);
    }
    return 0;
}

void CPluginApplication::OnTimer(UINT_PTR id) {
    switch (id) {
        case kTimerPendingLogout:
            m_loginManager.CheckPendingLogout();
            break;
        case kTimerStartupReport:
            SendStartupReports();
            break;
        case kTimerLoginReminder:
            // Killed on its first tick, so the reminder runs at most once, and only when the login
            // manager reports no login.
            KillTimer(m_msgWnd.GetHwnd(), kTimerLoginReminder);
            if (m_loginManager.IsLoginedExImpl() == 0) {
                m_loginManager.GetSyncConfig().RefreshAndRemind();
            }
            break;
        default:
            break;
    }
}

// Only the object a record names acts on it.
void CPluginApplication::DispatchToComponents(const PluginCall* call) {
    // Every component gets the same record, and each decides whether it names that component.
    DispatchCall(call);
    m_backgroundManager.DispatchCall(call);
    m_loginManager.DispatchCall(call);
    m_networkManager.DispatchCall(call);
    m_mainWndManager.DispatchCall(call);
}

void CPluginApplication::DispatchMethod(const PluginCall& call) {
    RunByTable(this, call, kCalls);
}

void CPluginApplication::RaiseEvent(int request, int event, intptr_t value) {
    // The task carries an empty name; only its request and event ids select the route.
    TASKINFO task(u"", request, event);
    FireEvent(&task, value);
}

void CPluginApplication::RaiseServerStateChanged() {
    RaiseEvent(kRequestServerState, kEventServerStateChanged, 0);
}

void CPluginApplication::RaiseFileSyncInfoChanged(intptr_t info) {
    RaiseEvent(kRequestFileSyncInfo, kEventFileSyncInfoChanged, info);
}

int CPluginApplication::ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) {
    return DeliverEvent(kRoutes, listener, task, value);
}

// A new listener that offers the event interface is told OnInit_End with 1 straight away, whatever
// state the start is in.
void CPluginApplication::OnListenerAdded(Listener* listener) {
    const CListenerInterface<IApplicationEvent> events(listener);
    if (events.Get() != nullptr) {
        CApplicationEventStub(events.Get())
            .Fire(kEventInitEnd, &IApplicationEvent::OnInit_End, intptr_t{1}, nullptr);
    }
}

ILoginManager* CPluginApplication::get_LoginManager() {
    return CallForPointer<ILoginManager*>(Id::get_LoginManager);
}
INetworkManager* CPluginApplication::get_NetworkManager() {
    return CallForPointer<INetworkManager*>(Id::get_NetworkManager);
}
IMainWndManager* CPluginApplication::get_MainWndManager() {
    return CallForPointer<IMainWndManager*>(Id::get_MainWndManager);
}
int32_t CPluginApplication::GetServerNotices(int32_t key, int32_t* value, BSTR* text) {
    return CallForResult(Id::GetServerNotices, key, value, text);
}
int32_t CPluginApplication::LoadLoginInfo(ILoginInfo* info) {
    return CallForResult(Id::LoadLoginInfo, info);
}
int32_t CPluginApplication::GetLoginInfosCount() {
    return CallForResult(Id::GetLoginInfosCount);
}
int32_t CPluginApplication::GetLoginInfos(int32_t index, ILoginInfo* info) {
    return CallForResult(Id::GetLoginInfos, index, info);
}
int32_t CPluginApplication::SaveLoginInfo(ILoginInfo* info) {
    return CallForResult(Id::SaveLoginInfo, info);
}
int32_t CPluginApplication::LoadLoginInfos(ILoginInfoCollection* list) {
    return CallForResult(Id::LoadLoginInfos, list);
}
int32_t CPluginApplication::SaveLoginInfos(ILoginInfoCollection* list) {
    return CallForResult(Id::SaveLoginInfos, list);
}
int32_t CPluginApplication::LoadSectionLoginInfo(const char16_t* section, ILoginInfo* info) {
    return CallForResult(Id::LoadSectionLoginInfo, section, info);
}
int32_t CPluginApplication::SaveSectionLoginInfo(const char16_t* section, ILoginInfo* info) {
    return CallForResult(Id::SaveSectionLoginInfo, section, info);
}

ILoginManager* CPluginApplication::LoginManagerImpl() {
    return &m_loginManager;
}
INetworkManager* CPluginApplication::NetworkManagerImpl() {
    return &m_networkManager;
}
IMainWndManager* CPluginApplication::MainWndManagerImpl() {
    return &m_mainWndManager;
}

int32_t CPluginApplication::GetServerNoticesImpl(int32_t key, int32_t* value, BSTR* text) {
    // Works on a copy of the server state. A missing key gives 0, and each output is written only
    // when its pointer is not null.
    const CDataCacheInfo::ServerState state = m_dataCache.GetServerState();
    const auto notice = state.notices.find(key);
    if (notice == state.notices.end()) {
        return 0;
    }
    if (value != nullptr) {
        *value = notice->second.mark;
    }
    if (text != nullptr) {
        *text = MakeBstr(notice->second.text);
    }
    return 1;
}

// A missing login.ini leaves the host's object as it was.
int32_t CPluginApplication::LoadLoginInfoImpl(ILoginInfo* info) {
    if (info == nullptr) {
        return 0;
    }
    // The host object's current fields seed the record and are written back only when loading
    // succeeded.
    LoginInfoRecord record = CLoginInfo::ReadFrom(*info);
    if (m_loginInfoStore.LoadLoginInfo(record, true) == 0) {
        return 0;
    }
    CLoginInfo::WriteTo(record, *info);
    return 1;
}

int32_t CPluginApplication::GetLoginInfosCountImpl() {
    // The whole list is loaded again on every call; the count is its size.
    std::vector<LoginInfoRecord> accounts;
    m_loginInfoStore.LoadLoginInfos(accounts);
    return static_cast<int32_t>(accounts.size());
}

int32_t CPluginApplication::GetLoginInfosImpl(int32_t index, ILoginInfo* info) {
    std::vector<LoginInfoRecord> accounts;
    m_loginInfoStore.LoadLoginInfos(accounts);
    // A null info or an index outside 0 to size−1 leaves info untouched; the answer is 0 either
    // way.
    if (info != nullptr && index >= 0 && static_cast<size_t>(index) < accounts.size()) {
        CLoginInfo::WriteTo(accounts[static_cast<size_t>(index)], *info);
    }
    return 0;
}

int32_t CPluginApplication::SaveLoginInfoImpl(ILoginInfo* info) {
    if (info == nullptr) {
        return 0;
    }
    return m_loginInfoStore.SaveLoginInfo(CLoginInfo::ReadFrom(*info), true);
}

// Each item is a new object of ours: the collection keeps its own reference, ours goes at once.
int32_t CPluginApplication::LoadLoginInfosImpl(ILoginInfoCollection* list) {
    if (list == nullptr) {
        return 0;
    }
    std::vector<LoginInfoRecord> accounts;
    m_loginInfoStore.LoadLoginInfos(accounts);
    for (const LoginInfoRecord& account : accounts) {
        CLoginInfo* item = new CLoginInfo(account);
        item->AddRef();
        list->Add(item);
        item->Release();
    }
    return 0;
}

// Items that GetItem cannot supply are skipped; items without ILoginInfo are logged and skipped.
// The accounts that remain are saved as the whole list, and every reference obtained is released.
int32_t CPluginApplication::SaveLoginInfosImpl(ILoginInfoCollection* list) {
    if (list == nullptr) {
        return 0;
    }
    int32_t count = 0;
    list->GetCount(&count);
    std::vector<LoginInfoRecord> accounts;
    for (int32_t index = 0; index < count; ++index) {
        IPVCUnknown* item = nullptr;
        int32_t flags = 0;
        if (list->GetItem(index, &item, &flags) != S_OK || item == nullptr) {
            continue;
        }
        void* info = nullptr;
        if (item->QueryInterface(InterfaceName::kILoginInfo, &info) == S_OK && info != nullptr) {
            accounts.push_back(CLoginInfo::ReadFrom(*static_cast<ILoginInfo*>(info)));
            static_cast<ILoginInfo*>(info)->Release();
        } else {
            DIAG_LOG(2, u"CPluginApplication::SaveLoginInfos()失败，列表中不是ILoginInfo接口！");
        }
        item->Release();
    }
    return m_loginInfoStore.SaveLoginInfos(accounts);
}

int32_t CPluginApplication::LoadSectionLoginInfoImpl(const char16_t* section, ILoginInfo* info) {
    // A null section or info gives 0 before the store is asked; info is written only when the
    // section loaded.
    if (section == nullptr || info == nullptr) {
        return 0;
    }
    LoginInfoRecord record;
    if (m_loginInfoStore.LoadSectionLoginInfo(section, record) == 0) {
        return 0;
    }
    CLoginInfo::WriteTo(record, *info);
    return 1;
}

int32_t CPluginApplication::SaveSectionLoginInfoImpl(const char16_t* section, ILoginInfo* info) {
    // A null section or info gives 0; otherwise the store's own result is returned.
    if (section == nullptr || info == nullptr) {
        return 0;
    }
    return m_loginInfoStore.SaveSectionLoginInfo(section, CLoginInfo::ReadFrom(*info));
}
