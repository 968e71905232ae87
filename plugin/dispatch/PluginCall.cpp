/*
 * Sends a packed call and picks which stub answer to return.
 */
#include "dispatch/PluginCall.h"

intptr_t SendPluginCall(ICallCarrier* carrier, PluginCall* call, StubAnswer answer) {
    // Without a carrier the status is 1 and the result is left as it was.
    const intptr_t status = carrier != nullptr ? carrier->MarshalCall(call) : 1;
    return answer == StubAnswer::kResult ? *call->result : status;
}
