// Modules (the executable and the shared libraries of the process) with the Win32 calls' names
// and meanings. A module handle is the module's load address as dladdr reports it (dli_fbase), so
// the handle of any address in a module is known without loading anything. LoadLibraryW counts
// references per module like Win32: the library is unloaded at the last matching FreeLibrary.
// File versions are the text "a.b.c.d" in the ELF section ".fileversion" that the build stamps
// into every binary. All functions are safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

// A generic function pointer, cast to the export's real type (a void (*)() converts to any without
// a warning).
using FARPROC = void (*)();

// Loads a shared library (all its symbols bound at once). A name without '/' is looked for in the
// executable's folder first, then where the dynamic linker looks. Null on failure, with
// ERROR_MOD_NOT_FOUND (the linker's message goes to OutputDebugStringW).
NIMBO_EXTERN_C NIMBO_API HMODULE LoadLibraryW(LPCWSTR fileName);
// Drops one reference taken by LoadLibraryW; FALSE (ERROR_INVALID_HANDLE) for a handle that
// LoadLibraryW did not give or that has no reference left.
NIMBO_EXTERN_C NIMBO_API BOOL FreeLibrary(HMODULE module);
// The address of a symbol the module itself exports (not one of a library it depends on); null
// with ERROR_PROC_NOT_FOUND, or ERROR_INVALID_HANDLE when no module is loaded at that handle.
NIMBO_EXTERN_C NIMBO_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The module's full path (null: the executable) in `fileName`. Returns the length without the
// terminating zero; when the path does not fit, it is cut to size - 1 units and terminated, size is
// returned and the error is ERROR_INSUFFICIENT_BUFFER; 0 when the handle names no module.
NIMBO_EXTERN_C NIMBO_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// Null: the executable's handle. Otherwise the loaded module whose file name (with or without
// folder) matches moduleName, compared without case; null with ERROR_MOD_NOT_FOUND.
NIMBO_EXTERN_C NIMBO_API HMODULE GetModuleHandleW(LPCWSTR moduleName);

namespace nimbo {

// The handle of the module that holds `address` (code or data); null for an address in no module.
NIMBO_API HMODULE GetModuleHandleFromAddress(const void* address);
// The module's full path (null: the executable); empty when the handle names no module.
NIMBO_API std::u16string GetModuleFilePath(HMODULE module);

// The file version of an ELF binary, from its ".fileversion" section: FALSE (with `parts`
// untouched) when the file cannot be read, is no 64-bit ELF file, has no such section or the
// section does not hold four dot-separated numbers of 0 to 65535.
NIMBO_API BOOL GetFileVersion(std::u16string_view path, WORD parts[4]);
// The same as "%d.%d.%d.%d", or empty.
NIMBO_API std::u16string GetFileVersionText(std::u16string_view path);

}  // namespace nimbo
