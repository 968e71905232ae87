/*
 * Runs a stub's carried call through the application's window and answers the call's result or the
 * send status, or fixed values when the process carries the marker.
 */
#include "PluginCall.h"

#include "Plugin.h"
#include "PluginApplication.h"

intptr_t SendPluginCall(CPluginApplication* app, PluginCall* call, StubAnswer answer) {
    if (CPlugin::HasSessionMarker()) {
        return answer == StubAnswer::kResult ? 0 : 1;
    }
    const intptr_t status = app != nullptr ? app->MarshalCall(call) : 1;
    return answer == StubAnswer::kResult ? *call->result : status;
}
