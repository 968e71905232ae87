// Per-user data protection with the Win32 calls' names, argument orders and results.
//
// Data is sealed with AES-256-GCM under a random key of the current user, kept in
// "<app-data folder>/.protect/key" (folder 0700, file 0600, created on first use). The sealed
// blob carries the description; the optional entropy is bound to it, so unprotecting needs the
// same entropy. A blob that was not made here (or was changed, or was made under another key)
// fails to unprotect with ERROR_INVALID_DATA. There is no user interface: the prompt structure is
// ignored. Output buffers are allocated by the library and freed with LocalFree. Safe on any
// thread and across processes of the same user.
#pragma once

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};
using CRYPT_INTEGER_BLOB = DATA_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
};

inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
// Data any user of the machine could unprotect: not offered (the call fails with
// ERROR_INVALID_PARAMETER).
inline constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

// TRUE with *dataOut set to a new buffer; FALSE with GetLastError: ERROR_INVALID_PARAMETER (null
// blobs, unsupported flags), ERROR_ACCESS_DENIED (the user's key cannot be read or made) or
// ERROR_NOT_ENOUGH_MEMORY.
NIMBO_EXTERN_C NIMBO_API BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description,
                                               DATA_BLOB* optionalEntropy, void* reserved,
                                               CRYPTPROTECT_PROMPTSTRUCT* promptStruct, DWORD flags,
                                               DATA_BLOB* dataOut);
// TRUE with *dataOut (and, when asked, *description, a new zero-terminated text) set; FALSE with
// ERROR_INVALID_DATA for a blob that does not unseal, or an error of CryptProtectData.
NIMBO_EXTERN_C NIMBO_API BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description,
                                                 DATA_BLOB* optionalEntropy, void* reserved,
                                                 CRYPTPROTECT_PROMPTSTRUCT* promptStruct,
                                                 DWORD flags, DATA_BLOB* dataOut);
// Frees a buffer the protection calls returned; always null.
NIMBO_EXTERN_C NIMBO_API void* LocalFree(void* memory);
