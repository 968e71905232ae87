// The plug-in's exported entry points: thin doors into CPlugin and the application.
#include "DovezIduve3/Exports.h"

#include "Plugin.h"
#include "PluginApplication.h"
#include "nimbo/Bstr.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT int32_t Ext_Init(DovezIduve3::INimboHost* host, intptr_t, intptr_t, int32_t pluginId,
                               intptr_t, intptr_t) {
    return CPlugin::ExtInit(host, pluginId);
}

PLUGIN_EXPORT int32_t PluginStart() {
    return CPlugin::SetSite(true) != 0 ? 0 : 1;
}

PLUGIN_EXPORT int32_t PluginStop() {
    return CPlugin::SetSite(false) != 0 ? 0 : 1;
}

PLUGIN_EXPORT int32_t PluginUninit() {
    CPlugin::SetSite(false);
    return 0;
}

PLUGIN_EXPORT int32_t PluginGetApplication(void** application) {
    if (application != nullptr) {
        CPluginApplication* app = GetApp();
        *application = app != nullptr ? static_cast<DovezIduve3::IApplication*>(app) : nullptr;
    }
    return 1;
}

// The account menu arrives with the user-interface windows; until then no window is shown.
PLUGIN_EXPORT intptr_t PluginShowSyncWindow(intptr_t, int32_t, int32_t) {
    return 0;
}

PLUGIN_EXPORT int32_t PluginQuery(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, int32_t* out) {
    if (out != nullptr) {
        *out = 0;
    }
    return 1;
}

PLUGIN_EXPORT int32_t PluginGetFlags() {
    return DovezIduve3::kPluginFlags;
}

PLUGIN_EXPORT int32_t PluginNoop() {
    return 0;
}

// The string allocator of the platform, exported by the plug-in too for hosts that look it up here.
PLUGIN_EXPORT BSTR SysAllocString(const char16_t* text) {
    return nimbo::BstrAlloc(text);
}

PLUGIN_EXPORT BSTR SysAllocStringLen(const char16_t* text, UINT length) {
    return nimbo::BstrAllocLen(text, length);
}

PLUGIN_EXPORT UINT SysStringLen(BSTR text) {
    return nimbo::BstrLen(text);
}

PLUGIN_EXPORT void SysFreeString(BSTR text) {
    nimbo::BstrFree(text);
}
