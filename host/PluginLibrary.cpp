/*
 * Opens the plug-in shared object with dlopen, then looks up a fixed list of entry points by name
 * with dlsym and stores each one in PluginExports, noting the names it could not find. Load
 * accepts the module only when Ext_Init resolves. The object owns the handle and closes it on
 * destruction, and RTLD_NODELETE keeps the code mapped after that.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

#include <type_traits>

#include "nimbo/Paths.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

std::string LastDlError() {
    const char* message = dlerror();
    return message ? message : "unknown error";
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::filesystem::path& path,
                                                   std::string& error) {
    // Clears any pending dlerror text, so a failure message comes from this dlopen and not from an
    // earlier call.
    dlerror();
    // With RTLD_NOW, a module whose symbols cannot all be bound fails here rather than at a later
    // call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        error = "cannot load the plug-in: " + LastDlError();
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary(handle, path));
    library->ResolveExports();
    // When Ext_Init is missing, returning null destroys library, and its destructor closes the
    // handle.
    if (!library->m_exports.extInit) {
        error = "the plug-in " + path.string() + " does not export " + DovezIduve3::kExt_Init;
        return nullptr;
    }
    return library;
}

std::filesystem::path PluginLibrary::DefaultPath() {
    return std::filesystem::path(WideToUtf8(GetExecutableFolder())) / kFileName;
}

PluginLibrary::PluginLibrary(void* handle, std::filesystem::path path)
    : m_handle(handle), m_path(std::move(path)) {}

PluginLibrary::~PluginLibrary() {
    dlclose(m_handle);
}

void PluginLibrary::ResolveExports() {
    // The entry's own function-pointer type comes from decltype, so one cast serves every export;
    // a missing name is appended to m_missing in lookup order and leaves its entry null.
    auto resolve = [this](auto& entry, const char* name) {
        void* address = dlsym(m_handle, name);
        if (!address) {
            m_missing.emplace_back(name);
        }
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(address);
    };
    using namespace DovezIduve3;
    resolve(m_exports.extInit, kExt_Init);
    resolve(m_exports.start, kPluginStart);
    resolve(m_exports.stop, kPluginStop);
    resolve(m_exports.uninit, kPluginUninit);
    resolve(m_exports.getApplication, kPluginGetApplication);
    resolve(m_exports.showSyncWindow, kPluginShowSyncWindow);
    resolve(m_exports.query, kPluginQuery);
    resolve(m_exports.getFlags, kPluginGetFlags);
    resolve(m_exports.noop, kPluginNoop);
}

void* PluginLibrary::FindExport(const char* name) const {
    return dlsym(m_handle, name);
}

std::vector<std::string> PluginLibrary::MissingExports() const {
    return m_missing;
}

}  // namespace nimbo::host
