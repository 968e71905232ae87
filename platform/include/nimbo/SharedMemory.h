// Named shared memory: file mappings backed by memory only (the Win32 paging-file mappings),
// with the Win32 names and results. Any thread.
//
// Names. A name is private to the user: blocks of other users are never opened, and a name that
// another user took first fails with ERROR_ACCESS_DENIED. A name holding '/' or longer than the
// system allows fails with ERROR_INVALID_NAME.
//
// Lifetime. The process that created a block removes its name when it closes the handle that
// CreateFileMappingW gave (or when it exits with that handle still open); from then on the name
// can be created again, while views already mapped stay valid until unmapped.
#pragma once

#include "nimbo/Export.h"
#include "nimbo/Handle.h"
#include "nimbo/WinError.h"
#include "nimbo/WinTypes.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;

inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;
inline constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;

// file must be INVALID_HANDLE_VALUE; protect PAGE_READWRITE or PAGE_READONLY; the size must not
// be 0. A null or empty name makes an unnamed block. When the name exists already, its block
// (with its own size) is opened and GetLastError gives ERROR_ALREADY_EXISTS; otherwise
// ERROR_SUCCESS.
NIMBO_EXTERN_C NIMBO_API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes,
                                                   DWORD protect, DWORD maximumSizeHigh,
                                                   DWORD maximumSizeLow, LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no block has that name.
NIMBO_EXTERN_C NIMBO_API HANDLE OpenFileMappingW(DWORD desiredAccess, BOOL inheritHandle,
                                                 LPCWSTR name);
// The offset must be a multiple of 64 KiB; 0 bytes maps the rest of the block. A writable view
// needs a handle with write access (ERROR_ACCESS_DENIED otherwise).
NIMBO_EXTERN_C NIMBO_API void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess,
                                             DWORD fileOffsetHigh, DWORD fileOffsetLow,
                                             size_t numberOfBytesToMap);
// address must be what MapViewOfFile returned (ERROR_INVALID_ADDRESS otherwise).
NIMBO_EXTERN_C NIMBO_API BOOL UnmapViewOfFile(const void* baseAddress);
