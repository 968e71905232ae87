/*
 * Keeps the module-wide state the host hands over (host pointer, plug-in id, fetched host tables,
 * start and stop state) and the one live application object, and implements the host's entry
 * points. ExtInit stores the host data, prepares the daily log and the two statistics files,
 * registers two callback tables and then starts through SetSite(true). SetSite moves the state
 * from not started through starting to running, and on a stop from running through stopping to
 * stopped. It creates the application through GetApp and parks it through ReleaseApp once stopped.
 * The registered callbacks only log when the plug-in is not ready.
 */
#include "Plugin.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

#include "ConfigFileManager.h"
#include "PluginApplication.h"
#include "common/PluginPaths.h"
#include "support/DailyLog.h"
#include "support/DiagLog.h"
#include "support/StatStore.h"

using namespace DovezIduve3;

namespace {

// Written only by ExtInit and read through the static accessors of CPlugin.
DovezIduve3::INimboHost* g_host = nullptr;
int32_t g_pluginId = 0;
CHostTables g_hostTables;
CPluginState g_pluginState;

// Guards both g_app and g_stoppedApps.
std::mutex g_appMutex;
CPluginApplication* g_app = nullptr;
// A stopped application is kept for the life of the module, never destroyed: a host may still
// hold and call the interfaces it handed out. Kept here so that it stays reachable; made at the
// first stop.
std::vector<CPluginApplication*>* g_stoppedApps = nullptr;

// The callback tables stay where the host was told they are for the life of the module.
std::array<TableSlot, SlotCount(kPluginItemMsgCallbacksSize)> g_itemMsgCallbacks{};
std::array<TableSlot, SlotCount(kPluginFrameCallbacksSize)> g_frameCallbacks{};

// Turns a static callback's address into the integer slot type the host's callback tables hold.
template <typename Fn>
TableSlot SlotValue(Fn function) {
    return reinterpret_cast<TableSlot>(function);
}

}  // namespace

// Allocation failure leaves g_app null, so the next call tries to create the application again.
CPluginApplication* GetApp() {
    std::lock_guard lock(g_appMutex);
    if (g_app == nullptr) {
        g_app = new (std::nothrow) CPluginApplication(g_hostTables, g_pluginState);
    }
    return g_app;
}

// The application moves into g_stoppedApps instead of being deleted, so a later GetApp builds a
// new object rather than returning the stopped one.
void ReleaseApp() {
    std::lock_guard lock(g_appMutex);
    if (g_app != nullptr) {
        if (g_stoppedApps == nullptr) {
            g_stoppedApps = new std::vector<CPluginApplication*>();
        }
        g_stoppedApps->push_back(g_app);
    }
    g_app = nullptr;
}

int32_t CPlugin::ExtInit(INimboHost* host, int32_t pluginId) {
    g_host = host;
    g_pluginId = pluginId;
    g_hostTables.Fetch(host);

    // The browser keeps these folders; a fresh profile may lack the parents, so create them all.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(CPluginPaths::DailyLogBase()),
                                        ignored);
    CDailyLog::Instance().Open(CPluginPaths::DailyLogBase(), true);
    CStatStore::First().SetFile(CPluginPaths::StatisticsFile(0));
    CStatStore::Second().SetFile(CPluginPaths::StatisticsFile(1));

    RegisterItemMsgCallbacks();
    CDailyLog::Instance().Write(u"RizarArizu Ext_Init done.");
    RegisterFrameCallbacks();
    // SetSite's nonzero result becomes 0 here. Its 0 becomes 1: that covers a session marker, no
    // application, or a failed component start.
    return SetSite(true) != 0 ? 0 : 1;
}

void CPlugin::RegisterItemMsgCallbacks() {
    // Slot 0 carries the table's size for the host. Every slot not filled below stays zero.
    g_itemMsgCallbacks.fill(0);
    g_itemMsgCallbacks[0] = kPluginItemMsgCallbacksSize;
    g_itemMsgCallbacks[SlotOf(ItemMsgCallbacks::kOnExternalItemMsg)] =
        SlotValue(&CPlugin::OnExternalItemMsg);
    g_itemMsgCallbacks[SlotOf(ItemMsgCallbacks::kOnExternalItemMsg2)] =
        SlotValue(&CPlugin::OnExternalItemMsg2);
    // Without a host the table is still filled but never registered.
    if (g_host != nullptr) {
        g_host->RegisterCallbacks(g_pluginId, g_itemMsgCallbacks.data(), kPluginItemMsgCallbacks);
    }
}

void CPlugin::RegisterFrameCallbacks() {
    g_frameCallbacks.fill(0);
    g_frameCallbacks[0] = kPluginFrameCallbacksSize;
    g_frameCallbacks[SlotOf(FrameCallbacks::kIdle)] = SlotValue(&CPlugin::Frame_Idle);
    g_frameCallbacks[SlotOf(FrameCallbacks::kOnFaceAeroMouseAction)] =
        SlotValue(&CPlugin::Frame_OnFaceAeroMouseAction);
    if (g_host != nullptr) {
        g_host->RegisterCallbacks(g_pluginId, g_frameCallbacks.data(), kPluginFrameCallbacks);
    }
}

int CPlugin::SetSite(bool start) {
    // Closing is marked before the marker check, so a stop still sets it even in an inert session.
    if (!start) {
        g_pluginState.SetClosing();
    }
    // With the marker present nothing is created and both start and stop report 0.
    if (HasSessionMarker()) {
        return 0;
    }
    CDiagLog::Init(2);
    // Read the configuration once the log can report a malformed value.
    ConfigFileManager::Instance();
    CPluginApplication* app = GetApp();
    if (app == nullptr) {
        DIAG_LOG(2, u"CPlugin::SetSite失败，GetApp为NULL！");
        return 0;
    }
    if (start) {
        // The account state is pushed on every start request, even one the state check below turns
        // away.
        app->GetHostSite().PushAccountState(CHostSite::AccountPush::kNameAndState);
        // Only a not-started plug-in starts, so a repeated start returns 1 without calling Init
        // again.
        if (!g_pluginState.Advance(CPluginState::kNotStarted, CPluginState::kStarting)) {
            return 1;
        }
        const int result = app->Init();
        // The state becomes running whatever Init returned; only a nonzero result goes on to
        // FinishMigration.
        if (result != 0) {
            app->FinishMigration();
        }
        g_pluginState.Set(CPluginState::kRunning);
        return result;
    }
    // A stop acts only from running. A stop before the start, or a second stop, just returns 1.
    if (g_pluginState.Advance(CPluginState::kRunning, CPluginState::kStopping)) {
        app->Exit();
        ReleaseApp();
        g_pluginState.Set(CPluginState::kStopped);
    }
    return 1;
}

int CPlugin::GetState() {
    return g_pluginState.Get();
}

bool CPlugin::IsPluginReady() {
    return g_pluginState.IsReady();
}

bool CPlugin::IsClosing() {
    return g_pluginState.IsClosing();
}

bool CPlugin::HasSessionMarker() {
    return CPluginState::HasSessionMarker();
}

INimboHost* CPlugin::Host() {
    return g_host;
}

int32_t CPlugin::PluginId() {
    return g_pluginId;
}

const CHostTables& CPlugin::HostTables() {
    return g_hostTables;
}

// Each callback below answers the same value whether or not the plug-in is ready; readiness only
// decides the log line.
int32_t CPlugin::OnExternalItemMsg(ExternalItemMsgRecord*) {
    if (!IsPluginReady()) {
        DIAG_LOG(4, u"CPlugin::OnExternalItemMsg失败，PlugIn尚未初始化完毕！");
    }
    return 1;
}

int32_t CPlugin::OnExternalItemMsg2(ExternalItemMsgRecord*) {
    if (!IsPluginReady()) {
        DIAG_LOG(4, u"CPlugin::OnExternalItemMsg2失败，PlugIn尚未初始化完毕！");
    }
    return 1;
}

int32_t CPlugin::Frame_OnFaceAeroMouseAction(intptr_t, intptr_t, int32_t) {
    if (!IsPluginReady()) {
        DIAG_LOG(4, u"CPlugin::Frame_OnFaceAeroMouseAction失败，PlugIn尚未初始化完毕！");
    }
    return 1;
}

int32_t CPlugin::Frame_Idle() {
    return 0;
}
