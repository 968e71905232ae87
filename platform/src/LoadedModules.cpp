#include "LoadedModules.h"

#include <dlfcn.h>

#include "ModuleInfo.h"

namespace nimbo::detail {

namespace {

// A dlopen handle for a module that is already loaded, taking no lasting reference; null when
// nothing is loaded at that handle.
std::unique_ptr<SharedObject> OpenLoadedModule(HMODULE module) {
    if (module == ExecutableModule()) {
        return SharedObject::Open(nullptr, RTLD_NOW);
    }
    Dl_info info{};
    if (::dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr) {
        return nullptr;
    }
    return SharedObject::Open(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

LoadedModules& LoadedModules::Instance() {
    static LoadedModules* const instance = new LoadedModules();
    return *instance;
}

HMODULE LoadedModules::Load(const std::string& path, std::string& error) {
    // Symbols are bound at load, as Windows resolves imports before a library runs.
    std::unique_ptr<SharedObject> object = SharedObject::Open(path.c_str(), RTLD_NOW, &error);
    if (!object) {
        return nullptr;
    }
    const HMODULE module = object->Base();
    if (module == nullptr) {
        error = "no load address for " + path;
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    Entry& entry = m_modules[module];
    if (!entry.object) {
        entry.object = std::move(object);
    }
    // A second load of the same library keeps one dlopen reference; `object` drops the other.
    ++entry.references;
    return module;
}

bool LoadedModules::Free(HMODULE module) {
    std::unique_ptr<SharedObject> unloaded;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_modules.find(module);
        if (found == m_modules.end()) {
            return false;
        }
        if (--found->second.references == 0) {
            unloaded = std::move(found->second.object);
            m_modules.erase(found);
        }
    }
    // dlclose runs the library's destructors, which may load or free libraries themselves.
    return true;
}

void* LoadedModules::FindOwnSymbol(HMODULE module, const char* name, bool& moduleFound) {
    std::lock_guard lock(m_mutex);
    std::unique_ptr<SharedObject> temporary;
    const SharedObject* object = nullptr;
    if (const auto found = m_modules.find(module); found != m_modules.end()) {
        object = found->second.object.get();
    } else {
        temporary = OpenLoadedModule(module);
        object = temporary.get();
    }
    moduleFound = object != nullptr;
    if (object == nullptr) {
        return nullptr;
    }
    // dlsym searches the libraries the module depends on as well; Win32 finds only the module's
    // own exports.
    void* symbol = object->Symbol(name);
    return symbol != nullptr && ModuleOfAddress(symbol) == module ? symbol : nullptr;
}

}  // namespace nimbo::detail
