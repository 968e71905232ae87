#include "nimbo/Cookies.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "CookieJar.h"
#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "nimbo/UniqueFd.h"
#include "nimbo/WinError.h"

namespace {

using nimbo::detail::CookieJar;
using nimbo::detail::CookieUrl;

std::mutex& StoreMutex() {
    static std::mutex mutex;
    return mutex;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string StorePath() {
    return nimbo::WideToUtf8(nimbo::GetCookieFilePath());
}

CookieJar ReadStore(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return CookieJar::FromFile(text.str());
}

bool WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// A temporary file beside the store (created 0600 by mkstemp), synced, then renamed over it.
bool ReplaceStore(const std::string& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::string temporary = path + ".XXXXXX";
    nimbo::UniqueFd file(::mkstemp(temporary.data()));
    if (!file.Valid()) {
        return false;
    }
    const bool written = WriteAll(file.Get(), text) && ::fsync(file.Get()) == 0;
    if (!file.Close() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

namespace nimbo {

std::u16string GetCookieFilePath() {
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
    if (name != nullptr && *name != u'\0') {
        setCookie = nimbo::WideToUtf8(name) + "=" + setCookie;
    }
    const std::lock_guard<std::mutex> lock(StoreMutex());
    const std::string path = StorePath();
    CookieJar jar = ReadStore(path);
    if (jar.Set(*target, setCookie, Now()) == CookieJar::SetResult::Refused) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!ReplaceStore(path, jar.ToFile())) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    return TRUE;
}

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
            text += (text.empty() ? "" : "; ") + cookie.name + "=" + cookie.value;
        }
    }
    if (text.empty()) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    const std::u16string wide = nimbo::Utf8ToWide(text);
    if (data == nullptr || *size < wide.size() + 1) {
        *size = static_cast<DWORD>(wide.size() + 1);
        return data == nullptr ? TRUE : Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(wide.begin(), wide.end(), data);
    data[wide.size()] = u'\0';
    *size = static_cast<DWORD>(wide.size());
    return TRUE;
}
