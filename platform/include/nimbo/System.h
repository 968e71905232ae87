// Process and thread identity, clocks, the debugger output and global memory: the small Win32
// system services the plug-in and its hosts share.
#pragma once

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

NIMBO_EXTERN_C NIMBO_API DWORD GetCurrentThreadId();
NIMBO_EXTERN_C NIMBO_API DWORD GetCurrentProcessId();
// Milliseconds on the monotonic clock; wraps like its Win32 namesake.
NIMBO_EXTERN_C NIMBO_API DWORD GetTickCount();
NIMBO_EXTERN_C NIMBO_API uint64_t GetTickCount64();
NIMBO_EXTERN_C NIMBO_API void GetLocalTime(SYSTEMTIME* time);

// A time in 100-nanosecond units since 1 January 1601 (UTC), split in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
// The current time of day (UTC) as a file time.
NIMBO_EXTERN_C NIMBO_API void GetSystemTimeAsFileTime(FILETIME* time);
NIMBO_EXTERN_C NIMBO_API void Sleep(DWORD milliseconds);
// The debugger output: written to standard error when NIMBO_DEBUG_OUTPUT is set to 1, else
// dropped, since a Linux process has no debugger channel of its own.
NIMBO_EXTERN_C NIMBO_API void OutputDebugStringW(LPCWSTR text);
NIMBO_EXTERN_C NIMBO_API DWORD GetLastError();
NIMBO_EXTERN_C NIMBO_API void SetLastError(DWORD error);

// "Global memory" for result buffers that one module fills and another frees.
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
NIMBO_EXTERN_C NIMBO_API void* GlobalAlloc(UINT flags, size_t bytes);
NIMBO_EXTERN_C NIMBO_API void* GlobalFree(void* memory);
