// The host-facing layer: the module-wide state (host object, plug-in id, host tables, the start
// and stop state) and the functions the host calls. Only the entry points (the exports and the
// registered callbacks) use it; the components below get what the host gave through the
// application's CHostSite. Every entry point and callback runs on the host's user-interface
// thread; the state and the application pointer carry their own locks.
#pragma once

#include <cstdint>

#include "DovezIduve3/HostInterface.h"
#include "HostTables.h"
#include "PluginState.h"

class CPluginApplication;

class CPlugin {
public:
    // The steps of Ext_Init; 0 when the plug-in started, 1 otherwise.
    static int32_t ExtInit(DovezIduve3::INimboHost* host, int32_t pluginId);
    // Starts (start true) or stops the plug-in.
    static int SetSite(bool start);

    static int GetState();
    // True while running or stopping: the callbacks and the login API serve only then.
    static bool IsPluginReady();
    static bool IsClosing();
    // True when the process command line carries the marker that keeps the plug-in inert.
    static bool HasSessionMarker();

    static DovezIduve3::INimboHost* Host();
    static int32_t PluginId();
    static const CHostTables& HostTables();

    static int32_t OnExternalItemMsg(DovezIduve3::ExternalItemMsgRecord* record);
    static int32_t OnExternalItemMsg2(DovezIduve3::ExternalItemMsgRecord* record);
    static int32_t Frame_OnFaceAeroMouseAction(intptr_t frame, intptr_t unused, int32_t kind);
    static int32_t Frame_Idle();

private:
    static void RegisterItemMsgCallbacks();
    static void RegisterFrameCallbacks();
};

// The single application, created on first use; null only when it could not be allocated.
CPluginApplication* GetApp();
// Forgets the application after a stop; the object itself lives on.
void ReleaseApp();
