// Kernel-object handles: the one CloseHandle for every handle the platform gives (file mappings,
// processes, threads) and waiting on a handle. Any thread.
//
// A handle is a pointer-sized value valid in the process that received it; values are small
// multiples of four (they fit in 32 bits) and are never reused within a process, so a stale
// handle fails instead of reaching a newer object.
#pragma once

#include "nimbo/Export.h"
#include "nimbo/WinError.h"
#include "nimbo/WinTypes.h"

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Kept for the Win32 signatures; the descriptor is not used and handles are never inherited.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// FALSE with ERROR_INVALID_HANDLE when the handle is not open in this process.
NIMBO_EXTERN_C NIMBO_API BOOL CloseHandle(HANDLE handle);

// Process and thread handles become signalled when the process ends. milliseconds may be
// INFINITE. WAIT_FAILED with ERROR_INVALID_HANDLE for any other handle.
NIMBO_EXTERN_C NIMBO_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
