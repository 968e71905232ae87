#include "ModuleInfo.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace nimbo::detail {

HMODULE ModuleOfAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

HMODULE ExecutableModule() {
    // The kernel tells where it mapped the executable's program headers, which lie inside it.
    static const HMODULE executable =
        ModuleOfAddress(reinterpret_cast<const void*>(::getauxval(AT_PHDR)));
    return executable;
}

std::string ExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string ModulePath(HMODULE module) {
    if (module == nullptr || module == ExecutableModule()) {
        return ExecutablePath();
    }
    Dl_info info{};
    if (::dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr ||
        *info.dli_fname == '\0') {
        return {};
    }
    std::filesystem::path path(info.dli_fname);
    if (path.is_absolute()) {
        return path.string();
    }
    // A library opened by a relative path: the dynamic linker keeps the path as it was given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

}  // namespace nimbo::detail
