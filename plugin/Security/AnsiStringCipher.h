// The ANSI doors to the login manager's string encryption (EncryptStringA and DecryptStringA):
// texts in the ANSI code page in, a zero-terminated ANSI result in the caller's buffer. Runs on
// the caller's thread; the operation it is given decides where the work happens.
#pragma once

#include <cstdint>
#include <functional>

#include "nimbo/Bstr.h"

class CAnsiStringCipher {
public:
    // One of the login manager's EncryptString or DecryptString: (context, text, out result).
    using Operation = std::function<int(const char16_t*, const char16_t*, BSTR*)>;

    // name is "EncryptStringA" or "DecryptStringA", for the log; pluginRunning is the plug-in's
    // readiness as the caller found it. Returns 0 without writing when the plug-in is not running
    // or the buffer is unusable (null, or capacity below 1); otherwise the operation's result,
    // with its text cut to capacity - 1 units and then to capacity - 1 bytes, and terminated.
    static int32_t Run(const char16_t* name, bool pluginRunning, const Operation& operation,
                       const char* context, const char* text, char* out, int32_t capacity);
    // Run without the readiness test: the conversions and the call (out not null, capacity >= 1).
    static int32_t Call(const char16_t* name, const Operation& operation, const char* context,
                        const char* text, char* out, int32_t capacity);
};
