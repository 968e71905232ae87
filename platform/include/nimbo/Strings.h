// UTF-16 text and its conversions: UTF-8, and the "ANSI code page", which is UTF-8 unless
// NIMBO_ANSI_CODEPAGE names another iconv encoding (GBK, for instance). The setting is read at each
// conversion, so a host (or a test) may set it at any time before the texts it concerns; a name
// iconv does not know counts as UTF-8. Invalid input becomes U+FFFD (or the default character when
// converting to a code page that lacks a character). All functions are safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;  // the ANSI code page here, as on a Chinese Windows
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;
// Other numbers name the iconv encoding "CP<number>" (CP936, for instance) where iconv has it.

// Fail with ERROR_NO_UNICODE_TRANSLATION instead of replacing invalid input.
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;  // CP_UTF8 only: unpaired surrogates fail

// Win32 semantics: srcLength -1 converts up to and including the terminating zero; a destination
// size of 0 asks for the length needed; the result is the number of units written (0 on failure,
// with GetLastError: ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER or
// ERROR_NO_UNICODE_TRANSLATION). WideCharToMultiByte replaces a character the code page lacks with
// defaultChar (null: "?") and tells so in usedDefaultChar; for UTF-8 only unpaired surrogates are
// replaced (by U+FFFD) and defaultChar is ignored.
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
// The iconv name of the ANSI code page in force ("UTF-8" by default, or when iconv does not know
// the name set).
NIMBO_API std::string AnsiCodePageName();

// Case-insensitive comparison as Windows compares names (unit by unit, both folded to lower case,
// then by length): <0, 0 or >0. Folding covers ASCII and the cased letters of Latin, Greek,
// Cyrillic, Armenian and the full-width forms; other units compare as they are.
NIMBO_API int CompareNoCase(std::u16string_view left, std::u16string_view right);
NIMBO_API std::u16string ToLowerCase(std::u16string_view text);

}  // namespace nimbo
