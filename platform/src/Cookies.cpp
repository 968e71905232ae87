/*
 * Implements the Windows-style cookie calls on top of one cookie file for the process. Each call
 * takes a process-wide mutex, reads the whole store into a CookieJar, and works on that jar.
 * InternetSetCookieW parses the URL, builds one Set-Cookie text and writes the whole store back
 * once the jar has accepted the change. InternetGetCookieW joins the matching cookies into one
 * "name=value; name=value" string and returns it with the usual size-query protocol. Failures set
 * the thread's last error through Fail and return FALSE.
 */
#include "nimbo/Cookies.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "CookieJar.h"
#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "nimbo/WholeFile.h"
#include "nimbo/WinError.h"

namespace {

using nimbo::detail::CookieJar;
using nimbo::detail::CookieUrl;

// A function-local static is built on first use; it serializes read-modify-write of the store only
// among threads of this process.
std::mutex& StoreMutex() {
    static std::mutex mutex;
    return mutex;
}

// Seconds since 1970 by the system clock, the same unit as Cookie::expires, so expiry compares
// directly.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Looked up on every call, so a change to NIMBO_COOKIE_FILE takes effect on the next call.
std::string StorePath() {
    return nimbo::WideToUtf8(nimbo::GetCookieFilePath());
}

CookieJar ReadStore(const std::string& path) {
    std::string text;
    // Read's result is not checked; whatever text it leaves (empty at first) is parsed, and
    // FromFile skips lines that are not cookies.
    nimbo::WholeFile(path).Read(text);
    return CookieJar::FromFile(text);
}

// The store holds session cookies: readable by its owner only, replaced whole.
bool ReplaceStore(const std::string& path, const std::string& text) {
    std::error_code error;
    // A failure here stays in error and is not reported; only Replace's result decides the return.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return nimbo::WholeFile(path).Replace(text, nimbo::WholeFile::Access::Private);
}

// Lets callers write "return Fail(code);" to set the last error and return FALSE in one step.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

namespace nimbo {

std::u16string GetCookieFilePath() {
    // The variable counts only as an absolute path: "relative/c.txt" is ignored and the app-data
    // default is used.
    if (const char* file = ::getenv("NIMBO_COOKIE_FILE"); file != nullptr && *file == '/') {
        return Utf8ToWide(file);
    }
    return GetAppDataFolder() + u"/nimbo/cookies.txt";
}

}  // namespace nimbo

BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR name, LPCWSTR data) {
    if (url == nullptr || data == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::optional<CookieUrl> target = CookieUrl::Parse(nimbo::WideToUtf8(url));
    if (!target) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::string setCookie = nimbo::WideToUtf8(data);
    // With a non-empty name, data is the value plus attributes: name "id" with data "42; path=/"
    // becomes "id=42; path=/".
    if (name != nullptr && *name != u'\0') {
        setCookie = nimbo::WideToUtf8(name) + "=" + setCookie;
    }
    // Held across read, change and write, so two setters in this process cannot drop each other's
    // change.
    const std::lock_guard<std::mutex> lock(StoreMutex());
    const std::string path = StorePath();
    CookieJar jar = ReadStore(path);
    // Both Stored and Removed rewrite the file; only Refused leaves it untouched.
    if (jar.Set(*target, setCookie, Now()) == CookieJar::SetResult::Refused) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!ReplaceStore(path, jar.ToFile())) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    return TRUE;
}

// size counts char16_t units; a null name asks for every name.
BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR name, LPWSTR data, DWORD* size) {
    if (url == nullptr || size == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::optional<CookieUrl> target = CookieUrl::Parse(nimbo::WideToUtf8(url));
    if (!target) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::string text;
    {
        const std::lock_guard<std::mutex> lock(StoreMutex());
        const std::string wanted = name != nullptr ? nimbo::WideToUtf8(name) : std::string();
        for (const auto& cookie : ReadStore(StorePath()).Matching(*target, wanted, Now())) {
            // Cookies a=1 and b=2 give "a=1; b=2".
            text += (text.empty() ? "" : "; ") + cookie.name + "=" + cookie.value;
        }
    }
    if (text.empty()) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    const std::u16string wide = nimbo::Utf8ToWide(text);
    // A null buffer is a size query and returns TRUE. A buffer that is too small fails with
    // ERROR_INSUFFICIENT_BUFFER. In both cases *size becomes the length plus the terminator, so
    // "a=1; b=2" reports 9.
    if (data == nullptr || *size < wide.size() + 1) {
        *size = static_cast<DWORD>(wide.size() + 1);
        return data == nullptr ? TRUE : Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // On success *size excludes the terminator (8 for "a=1; b=2"), one less than the query
    // reported.
    std::copy(wide.begin(), wide.end(), data);
    data[wide.size()] = u'\0';
    *size = static_cast<DWORD>(wide.size());
    return TRUE;
}
