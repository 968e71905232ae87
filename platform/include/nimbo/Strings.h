// UTF-16 text and its conversions: UTF-8, and the "ANSI code page", which is UTF-8 unless
// NIMBO_ANSI_CODEPAGE names another iconv encoding (GBK, for instance).
#pragma once

#include <string>
#include <string_view>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

// Win32 semantics: srcLength -1 converts up to and including the terminating zero; a destination
// size of 0 asks for the length needed; the result is the number of units written (0 on failure).
NIMBO_EXTERN_C NIMBO_API int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source,
                                                 int sourceLength, char16_t* target,
                                                 int targetLength);
NIMBO_EXTERN_C NIMBO_API int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source,
                                                 int sourceLength, char* target, int targetLength,
                                                 const char* defaultChar, BOOL* usedDefaultChar);

namespace nimbo {

NIMBO_API std::u16string Utf8ToWide(std::string_view text);
NIMBO_API std::string WideToUtf8(std::u16string_view text);
NIMBO_API std::u16string AnsiToWide(std::string_view text);
NIMBO_API std::string WideToAnsi(std::u16string_view text);
// The iconv name of the ANSI code page in force ("UTF-8" by default).
NIMBO_API std::string AnsiCodePageName();

// Case-insensitive comparison as Windows compares names: <0, 0 or >0.
NIMBO_API int CompareNoCase(std::u16string_view left, std::u16string_view right);
NIMBO_API std::u16string ToLowerCase(std::u16string_view text);

}  // namespace nimbo
