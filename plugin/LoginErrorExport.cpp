// The exported last login error: the login data cache's error code and message.
#include "DovezIduve3/LoginErrorExport.h"

#include <algorithm>

#include "Plugin.h"
#include "PluginApplication.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT int32_t ApiGetLastLoginError(int32_t* code, char16_t* message, int32_t capacity) {
    CPluginApplication* app = GetApp();
    // Answers 0 with every output untouched when there is no application or the plug-in is not
    // running.
    if (app == nullptr || !CPlugin::IsPluginReady()) {
        return 0;
    }
    const LoginResultInfo account = app->GetDataCache().GetLoginInfo();
    if (code != nullptr) {
        *code = account.errorCode;
    }
    if (message != nullptr && capacity > 0) {
        // At most capacity - 1 characters are copied and a terminator always follows: with
        // capacity 4 and a 10-character message, 3 characters are written; capacity 1 writes only
        // the terminator.
        const size_t length =
            std::min(account.errorMessage.size(), static_cast<size_t>(capacity - 1));
        std::copy_n(account.errorMessage.begin(), length, message);
        message[length] = u'\0';
    }
    return 1;
}
