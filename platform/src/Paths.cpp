/*
 * Finds per-user and program folders. The data folder comes from NIMBO_APPDATA, else from an
 * absolute XDG_DATA_HOME, else from the home folder plus "/.local/share", with the home taken from
 * HOME or the password database. The executable and module folders are their paths cut at the last
 * slash.
 */
#include "nimbo/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "ModuleInfo.h"
#include "nimbo/Strings.h"

namespace {

std::string_view Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string WithoutTrailingSlashes(std::string_view path) {
    // Example: "/data//" becomes "/data", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // Example: "/usr/bin/app" gives "/usr/bin", "/app" gives "/", and a path with no slash,
    // including an empty one, gives an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeFolder() {
    if (const std::string_view home = Setting("HOME"); !home.empty()) {
        return std::string(home);
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

namespace nimbo {

std::u16string GetAppDataFolder() {
    if (const std::string_view own = Setting("NIMBO_APPDATA"); !own.empty()) {
        return Utf8ToWide(WithoutTrailingSlashes(own));
    }
    // The XDG rules ignore a relative data home.
    if (const std::string_view xdg = Setting("XDG_DATA_HOME"); xdg.starts_with('/')) {
        return Utf8ToWide(WithoutTrailingSlashes(xdg));
    }
    const std::string home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    const std::string base = WithoutTrailingSlashes(home);
    // A home of "/" yields "/.local/share" rather than a doubled slash.
    return Utf8ToWide((base == "/" ? "" : base) + "/.local/share");
}

std::u16string GetExecutableFolder() {
    return Utf8ToWide(FolderOf(detail::ExecutablePath()));
}

std::u16string GetModuleFolder(HMODULE module) {
    return Utf8ToWide(FolderOf(detail::ModulePath(module)));
}

}  // namespace nimbo
