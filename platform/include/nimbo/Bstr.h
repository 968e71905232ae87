// Length-prefixed system strings (BSTR): a 4-byte byte length before the UTF-16 text and a
// terminating zero. The platform library exports the allocator functions, so every module of a
// process allocates and frees them alike; a null BSTR is an empty string.
#pragma once

#include <memory>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

using BSTR = char16_t*;

NIMBO_EXTERN_C NIMBO_API BSTR SysAllocString(const char16_t* text);
NIMBO_EXTERN_C NIMBO_API BSTR SysAllocStringLen(const char16_t* text, UINT length);
NIMBO_EXTERN_C NIMBO_API UINT SysStringLen(BSTR text);
NIMBO_EXTERN_C NIMBO_API UINT SysStringByteLen(BSTR text);
NIMBO_EXTERN_C NIMBO_API void SysFreeString(BSTR text);

// The implementations behind the exported names, for a module that exports them itself.
namespace nimbo {
NIMBO_API BSTR BstrAlloc(const char16_t* text);
NIMBO_API BSTR BstrAllocLen(const char16_t* text, UINT length);
NIMBO_API UINT BstrLen(BSTR text);
NIMBO_API UINT BstrByteLen(BSTR text);
NIMBO_API void BstrFree(BSTR text);

// Owns a BSTR and frees it with SysFreeString.
struct BstrDeleter {
    void operator()(BSTR text) const { SysFreeString(text); }
};
using UniqueBstr = std::unique_ptr<char16_t, BstrDeleter>;
}  // namespace nimbo
