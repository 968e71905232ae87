// Strings across the automation interfaces: arguments are zero-terminated UTF-16 texts that the
// callee copies (null reads as empty), results are BSTRs that the caller frees.
#pragma once

#include <string>
#include <string_view>

#include "nimbo/Bstr.h"

// A copy of a string argument.
inline std::u16string ArgumentText(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// A new BSTR holding text, for the caller to free.
inline BSTR MakeBstr(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The text of a BSTR received as a result; frees it.
inline std::u16string TakeBstr(BSTR text) {
    std::u16string copy(text != nullptr ? text : u"", text != nullptr ? SysStringLen(text) : 0);
    SysFreeString(text);
    return copy;
}
