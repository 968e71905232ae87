#include "nimbo/Module.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "ElfFile.h"
#include "LoadedModules.h"
#include "ModuleInfo.h"
#include "nimbo/Format.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "nimbo/WinError.h"

namespace {

using nimbo::detail::LoadedModules;

// The version text is a few characters; a section longer than this is not a version.
constexpr size_t kMaxVersionBytes = 64;

// Win32 looks for a bare library name in the executable's folder before the system's places.
std::string ResolveLibraryPath(const std::string& name) {
    // A name with a slash is a path and is used as given. Otherwise, for an executable at
    // /opt/app/bin/app, "libx.so" becomes /opt/app/bin/libx.so when that file exists, and is
    // passed on unchanged when it does not.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const std::string local =
        std::filesystem::path(nimbo::detail::ExecutablePath()).parent_path() / name;
    return ::access(local.c_str(), F_OK) == 0 ? local : name;
}

// Parses "a.b.c.d", each part a decimal number of 0 to 65535.
bool ParseVersion(std::string_view text, WORD parts[4]) {
    WORD parsed[4] = {};
    const char* pos = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        // Each part after the first must follow a dot. Example: "1.2.3" fails here at the fourth
        // part, "1.2.3.4.5" passes the loop but fails the end check, and "1.70000.0.0" fails the
        // range check.
        if (i > 0 && (pos == end || *pos++ != '.')) {
            return false;
        }
        unsigned value = 0;
        const auto [next, error] = std::from_chars(pos, end, value);
        if (error != std::errc() || value > 0xFFFF) {
            return false;
        }
        parsed[i] = static_cast<WORD>(value);
        pos = next;
    }
    if (pos != end) {
        return false;
    }
    // parts is written only on success, so a caller's array is untouched by a bad version.
    std::copy(parsed, parsed + 4, parts);
    return true;
}

struct NameMatch {
    std::u16string name;
    bool withFolder;
    HMODULE found = nullptr;
};

// Called by dl_iterate_phdr for each loaded object; returning nonzero stops the walk at the first
// match. A name with a folder is compared with the full recorded path, and a bare name with the
// file name only, both without regard to case.
int MatchModuleName(dl_phdr_info* info, size_t, void* data) {
    auto* match = static_cast<NameMatch*>(data);
    if (info->dlpi_name == nullptr || *info->dlpi_name == '\0') {
        return 0;
    }
    const std::filesystem::path path(info->dlpi_name);
    const std::string candidate = match->withFolder ? path.string() : path.filename().string();
    if (nimbo::CompareNoCase(nimbo::Utf8ToWide(candidate), match->name) != 0) {
        return 0;
    }
    // The handle is found through the address of the first loadable segment, which lies inside the
    // module, so dladdr gives back the module's base.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            match->found = nimbo::GetModuleHandleFromAddress(
                reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
            return match->found != nullptr ? 1 : 0;
        }
    }
    return 0;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (fileName == nullptr || *fileName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string error;
    const HMODULE module =
        LoadedModules::Instance().Load(ResolveLibraryPath(nimbo::WideToUtf8(fileName)), error);
    if (module == nullptr) {
        OutputDebugStringW(nimbo::FormatWide(u"LoadLibraryW: %S\n", error.c_str()).c_str());
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    if (!LoadedModules::Instance().Free(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (procName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HMODULE target = module != nullptr ? module : nimbo::detail::ExecutableModule();
    bool moduleFound = false;
    // moduleFound tells an unknown module apart from a module that lacks the symbol, and that
    // decides which error is left behind.
    void* symbol = LoadedModules::Instance().FindOwnSymbol(target, procName, moduleFound);
    if (symbol == nullptr) {
        SetLastError(moduleFound ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    const std::u16string path = nimbo::GetModuleFilePath(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        // A null buffer with a nonzero size is a bad argument; a size of zero counts as too small
        // whether or not there is a buffer.
        SetLastError(fileName == nullptr && size != 0 ? ERROR_INVALID_PARAMETER
                                                      : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Example: a 20-unit path and a size of 10 copy 9 units and a terminating zero, and the call
    // returns 10, the size, not the path length.
    if (path.size() >= size) {
        std::copy_n(path.begin(), size - 1, fileName);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), fileName);
    fileName[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr) {
        return nimbo::detail::ExecutableModule();
    }
    NameMatch match{moduleName, std::u16string_view(moduleName).find(u'/') != std::u16string::npos};
    ::dl_iterate_phdr(MatchModuleName, &match);
    if (match.found == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return match.found;
}

namespace nimbo {

HMODULE GetModuleHandleFromAddress(const void* address) {
    return detail::ModuleOfAddress(address);
}

std::u16string GetModuleFilePath(HMODULE module) {
    return Utf8ToWide(detail::ModulePath(module));
}

BOOL GetFileVersion(std::u16string_view path, WORD parts[4]) {
    if (parts == nullptr) {
        return FALSE;
    }
    const std::unique_ptr<detail::ElfFile> file = detail::ElfFile::Open(WideToUtf8(path));
    if (!file) {
        return FALSE;
    }
    const std::optional<std::string> section = file->ReadSection(".fileversion", kMaxVersionBytes);
    if (!section) {
        return FALSE;
    }
    // The text ends at the first zero byte, or at the section's end when there is none; find gives
    // npos in that case, which min turns into the size.
    const std::string_view text(section->data(), std::min(section->find('\0'), section->size()));
    return ParseVersion(text, parts) ? TRUE : FALSE;
}

std::u16string GetFileVersionText(std::u16string_view path) {
    WORD parts[4] = {};
    if (!GetFileVersion(path, parts)) {
        return {};
    }
    return FormatWide(u"%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace nimbo
