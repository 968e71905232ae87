// The exported ANSI string encryption, EncryptStringA and DecryptStringA.
#include "DovezIduve3/StringCipherExports.h"

#include "Plugin.h"
#include "PluginApplication.h"
#include "Security/AccountStringCipher.h"
#include "Security/AnsiStringCipher.h"

// Gives the two entry points C linkage, so their names are not mangled, and default visibility, so
// they are exported from the shared object under those plain names.
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The login manager's operations over the application's login data cache.
CAccountStringCipher CipherOfApp() {
    // A new CAccountStringCipher is made at each call, over the data cache that GetApp() returns
    // at that moment.
    return CAccountStringCipher::Configured(GetApp()->GetDataCache());
}

// Adapters with the wide-string signature that CAnsiStringCipher::Run takes; each one forwards to
// the account cipher and returns its result unchanged.
int EncryptWithAccountKey(const char16_t* context, const char16_t* text, BSTR* out) {
    return CipherOfApp().EncryptString(context, text, out);
}

int DecryptWithAccountKey(const char16_t* context, const char16_t* text, BSTR* out) {
    return CipherOfApp().DecryptString(context, text, out);
}

}  // namespace

PLUGIN_EXPORT int32_t EncryptStringA(const char* context, const char* text, char* out,
                                     int32_t capacity) {
    // The export passes only its own name, the ready state read at the moment of the call, and the
    // adapter; Run's return value is what the caller gets.
    return CAnsiStringCipher::Run(u"EncryptStringA", CPlugin::IsPluginReady(),
                                  EncryptWithAccountKey, context, text, out, capacity);
}

// Mirrors EncryptStringA, differing only in the name and the decrypting adapter.
PLUGIN_EXPORT int32_t DecryptStringA(const char* context, const char* text, char* out,
                                     int32_t capacity) {
    return CAnsiStringCipher::Run(u"DecryptStringA", CPlugin::IsPluginReady(),
                                  DecryptWithAccountKey, context, text, out, capacity);
}
