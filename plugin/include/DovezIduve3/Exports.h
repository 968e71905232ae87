// The plug-in's exported entry points, as a host resolves them with dlsym. Only Ext_Init has a
// name a browser relies on; the others are agreed with the replacement host.
#pragma once

#include <cstdint>

#include "DovezIduve3/HostInterface.h"

extern "C" {

// Starts the plug-in for a host: 0 when it started, 1 otherwise.
using Ext_InitFn = int32_t (*)(DovezIduve3::INimboHost* host, intptr_t, intptr_t, int32_t pluginId,
                               intptr_t, intptr_t);
using PluginStartFn = int32_t (*)();   // 0 when the start succeeded, else 1
using PluginStopFn = int32_t (*)();    // 0 when the stop succeeded, else 1
using PluginUninitFn = int32_t (*)();  // always 0
using PluginGetApplicationFn = int32_t (*)(void** application);  // always 1
using PluginShowSyncWindowFn = intptr_t (*)(intptr_t parent, int32_t, int32_t);
using PluginQueryFn = int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, int32_t* out);
using PluginGetFlagsFn = int32_t (*)();  // 0x40000020
using PluginNoopFn = int32_t (*)();
}

namespace DovezIduve3 {
inline constexpr const char* kExt_Init = "Ext_Init";
inline constexpr const char* kPluginStart = "PluginStart";
inline constexpr const char* kPluginStop = "PluginStop";
inline constexpr const char* kPluginUninit = "PluginUninit";
inline constexpr const char* kPluginGetApplication = "PluginGetApplication";
inline constexpr const char* kPluginShowSyncWindow = "PluginShowSyncWindow";
inline constexpr const char* kPluginQuery = "PluginQuery";
inline constexpr const char* kPluginGetFlags = "PluginGetFlags";
inline constexpr const char* kPluginNoop = "PluginNoop";
inline constexpr int32_t kPluginFlags = 0x40000020;
}  // namespace DovezIduve3
