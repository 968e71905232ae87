// URL cookies with the Win32 calls' names, argument orders and results, kept in the browser's
// cookie store: a Netscape-format cookie file ("cookies.txt" in the "nimbo" folder of the
// application-data folder, or the file NIMBO_COOKIE_FILE names), which libcurl reads as it is.
//
// The file is created readable by its owner only (0600) and every change replaces it whole
// (temporary file, sync, rename) under a process-wide lock, so a reader never sees half a file.
// A cookie whose expiry has passed removes the stored cookie of the same name, domain and path.
// A domain attribute must cover the URL's host, or the cookie is refused. Any thread.
#pragma once

#include <string>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

// Sets the cookie `data` ("value; attributes" under `name`, or "name=value; attributes" when name
// is null or empty) for url. FALSE with GetLastError: ERROR_INVALID_PARAMETER (no URL, not an
// http or https URL, no cookie, a domain that does not cover the URL's host) or
// ERROR_ACCESS_DENIED (the store cannot be written).
NIMBO_EXTERN_C NIMBO_API BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR name, LPCWSTR data);
// Writes "n1=v1; n2=v2" of the live cookies that url would carry (name: only that cookie) into
// data and its length in characters (without the zero) into *size, which holds data's capacity in
// characters on entry. Null data asks for the size only. FALSE with ERROR_NO_MORE_ITEMS when no
// cookie matches, ERROR_INSUFFICIENT_BUFFER (with *size set to the characters needed, zero
// included) or ERROR_INVALID_PARAMETER.
NIMBO_EXTERN_C NIMBO_API BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR name, LPWSTR data,
                                                 DWORD* size);

namespace nimbo {

// The cookie file the two calls use.
NIMBO_API std::u16string GetCookieFilePath();

}  // namespace nimbo
