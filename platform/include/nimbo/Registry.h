// Registry values with the light-weight Win32 functions' names, argument orders and results.
//
// Each hive is one INI-form file: the current user's in <app-data root>/.registry/HKCU.ini (folder
// 0700 and file 0600, created on the first write), the machine's in $NIMBO_MACHINE_REGISTRY,
// default /etc/nimbo/registry.ini (written only where the file system lets us). Both are found
// afresh at each call, so a host or a test may set the environment at any time. A key path is a
// section ("Software\A\B": leading, trailing and doubled backslashes do not count) and a value an
// entry of it ("@" for the unnamed value); key and value names compare without regard to case.
// Entries are stored in the form of registry export files: "text" for REG_SZ, dword:0000000a for
// REG_DWORD, hex:01,02 for REG_BINARY; an entry in none of these forms (written by hand) reads as
// REG_SZ. Writes replace the file whole under a process-wide lock.
// Safe on any thread.
#pragma once

#include <cstdint>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using LSTATUS = LONG;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Reads a value. type (may be null) receives its type. With data null, *dataSize receives the
// byte size the value needs; otherwise *dataSize is the buffer's size in bytes and receives the
// bytes written. Texts come with their terminating zero: UTF-16 from the W function, the ANSI code
// page from the A function. Results: ERROR_SUCCESS; ERROR_FILE_NOT_FOUND for a missing key or
// value; ERROR_MORE_DATA, with the size needed in *dataSize and the buffer untouched, when the
// buffer is too small; ERROR_INVALID_HANDLE for another root; ERROR_INVALID_PARAMETER when a
// buffer is given without its size.
NIMBO_EXTERN_C NIMBO_API LSTATUS SHGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD* type,
                                             void* data, DWORD* dataSize);
NIMBO_EXTERN_C NIMBO_API LSTATUS SHGetValueA(HKEY key, LPCSTR subKey, LPCSTR value, DWORD* type,
                                             void* data, DWORD* dataSize);

// Writes a value of type REG_SZ, REG_DWORD (4 bytes) or REG_BINARY, creating the key. A text is
// taken up to its first zero within dataSize bytes (UTF-16 for the W function, the ANSI code page
// for the A function). ERROR_INVALID_PARAMETER for another type, a short DWORD, or a name or text
// holding a line break; ERROR_ACCESS_DENIED when the hive cannot be written.
NIMBO_EXTERN_C NIMBO_API LSTATUS SHSetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD type,
                                             const void* data, DWORD dataSize);
NIMBO_EXTERN_C NIMBO_API LSTATUS SHSetValueA(HKEY key, LPCSTR subKey, LPCSTR value, DWORD type,
                                             const void* data, DWORD dataSize);

// Removes a value; ERROR_FILE_NOT_FOUND when it does not exist.
NIMBO_EXTERN_C NIMBO_API LSTATUS SHDeleteValueW(HKEY key, LPCWSTR subKey, LPCWSTR value);
