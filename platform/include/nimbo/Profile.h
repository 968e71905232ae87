// Private-profile (INI) files with the Win32 functions' names, argument orders and results.
//
// Files are UTF-8 text (a byte-order mark and CR LF line ends are accepted; lines are written with
// LF). Section and key names compare without regard to case, and a name keeps the spelling it
// first had in the file. Names and values are trimmed of blanks; a value loses one pair of
// surrounding quotes ("..." or '...'); lines starting with ';' are comments. Where a name occurs
// twice, the first section, or the first key of the section, is the one read and written.
//
// Every write reads the file, changes it and replaces it whole (temporary file in the same folder,
// synced, renamed over the old one) under a lock shared by the process, so readers never see part
// of a file and writers to one file lose nothing. A replaced file keeps its permission bits; a new
// file gets 0644 less the umask; a missing folder is not created. The A functions take and return
// text in the ANSI code page (nimbo/Strings.h) and count bytes.
#pragma once

#include <cstdint>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

// appName null: all section names, in file order; keyName null: all key names of the section, in
// file order. Both are lists of zero-terminated names ending with one more zero; when they do not
// fit, the list is cut at size - 2 units, ends with two zeros, and size - 2 is returned.
// Otherwise the key's value, or when the key (or, for a key list, the section) is missing, the
// default without its trailing blanks (null reads as ""). A value cut to fit returns size - 1.
// A missing file reads as an empty one. The result is the number of units written before the
// final zero.
NIMBO_EXTERN_C NIMBO_API DWORD GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                        LPCWSTR defaultValue, LPWSTR returned,
                                                        DWORD size, LPCWSTR fileName);
NIMBO_EXTERN_C NIMBO_API DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName,
                                                        LPCSTR defaultValue, LPSTR returned,
                                                        DWORD size, LPCSTR fileName);

// The value read as an integer: leading blanks, an optional sign, then decimal digits or "0x" and
// hexadecimal digits, up to the first other character (no digits reads as 0). A missing or empty
// value gives defaultValue.
NIMBO_EXTERN_C NIMBO_API UINT GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName,
                                                    int32_t defaultValue, LPCWSTR fileName);
NIMBO_EXTERN_C NIMBO_API UINT GetPrivateProfileIntA(LPCSTR appName, LPCSTR keyName,
                                                    int32_t defaultValue, LPCSTR fileName);

// Sets a key; a null value deletes the key, a null keyName deletes the section (every section of
// that name). New keys go at the end of their section, new sections at the end of the file. The
// file is created when missing. FALSE, with the file unchanged, when appName is null, a name or
// value holds a line break, the existing file cannot be read or is read-only, or the new file
// cannot be written.
NIMBO_EXTERN_C NIMBO_API BOOL WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                         LPCWSTR value, LPCWSTR fileName);
NIMBO_EXTERN_C NIMBO_API BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName,
                                                         LPCSTR value, LPCSTR fileName);

// Replaces every key of the section with the entries of string, a list of "key=value" strings
// ending with one more zero, in one write of the file; the section is made at the end of the file
// when missing, and a null string deletes it. FALSE, with the file unchanged, when an entry has no
// "=" or for the reasons of WritePrivateProfileString.
NIMBO_EXTERN_C NIMBO_API BOOL WritePrivateProfileSectionW(LPCWSTR appName, LPCWSTR string,
                                                          LPCWSTR fileName);
NIMBO_EXTERN_C NIMBO_API BOOL WritePrivateProfileSectionA(LPCSTR appName, LPCSTR string,
                                                          LPCSTR fileName);

// The section's entries as "key=value" strings (values trimmed, quotes kept), in the list form and
// with the truncation of GetPrivateProfileString.
NIMBO_EXTERN_C NIMBO_API DWORD GetPrivateProfileSectionW(LPCWSTR appName, LPWSTR returned,
                                                         DWORD size, LPCWSTR fileName);
NIMBO_EXTERN_C NIMBO_API DWORD GetPrivateProfileSectionA(LPCSTR appName, LPSTR returned, DWORD size,
                                                         LPCSTR fileName);

// All section names, in file order, in the list form of GetPrivateProfileString.
NIMBO_EXTERN_C NIMBO_API DWORD GetPrivateProfileSectionNamesW(LPWSTR returned, DWORD size,
                                                              LPCWSTR fileName);
NIMBO_EXTERN_C NIMBO_API DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size,
                                                              LPCSTR fileName);
