// Digital signatures of modules: a module "<file>" is signed by the detached Ed25519 signature
// "<file>.sig" (the 64 raw signature bytes) over the whole file, made with the publisher's private
// key. A module is loaded only when its signature verifies under the publisher key the caller
// gives (64 hexadecimal digits of the Ed25519 public key). A refused module is named with the
// reason on the debugger output (OutputDebugStringW). Safe on any thread.
#pragma once

#include <string_view>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

// The results of a check, with the values of their Win32 namesakes.
inline constexpr LONG TRUST_E_NOSIGNATURE = static_cast<LONG>(0x800B0100u);  // no "<file>.sig"
inline constexpr LONG TRUST_E_BAD_DIGEST = static_cast<LONG>(0x80096010u);   // does not verify
// No usable publisher key, or the module file cannot be read.
inline constexpr LONG TRUST_E_SUBJECT_NOT_TRUSTED = static_cast<LONG>(0x800B0004u);

namespace nimbo {

// 0 (ERROR_SUCCESS) when the module file's signature verifies under the publisher key, else one
// of the TRUST_E_ codes above.
NIMBO_API LONG VerifyModuleSignature(std::u16string_view path, std::string_view publisherKeyHex);
// Verifies the module, then loads it as LoadLibraryW does. Null when refused (GetLastError gives
// the TRUST_E_ code as a DWORD) or when the load fails (ERROR_MOD_NOT_FOUND).
NIMBO_API HMODULE LoadSignedLibraryW(std::u16string_view path, std::string_view publisherKeyHex);

}  // namespace nimbo
