// The loaded plug-in module and its exported entry points; an entry the module does not export is
// null. The destructor closes the handle, but the module's code stays mapped until the process
// ends: windows the plug-in made may outlive its stop (an application created after the stop, or
// by an inert plug-in, keeps its message window), and the thread's end still calls their window
// procedure. Load, use and destroy it on the host's user-interface thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DovezIduve3/Exports.h"

namespace nimbo::host {

struct PluginExports {
    Ext_InitFn extInit = nullptr;
    PluginStartFn start = nullptr;
    PluginStopFn stop = nullptr;
    PluginUninitFn uninit = nullptr;
    PluginGetApplicationFn getApplication = nullptr;
    PluginShowSyncWindowFn showSyncWindow = nullptr;
    PluginQueryFn query = nullptr;
    PluginGetFlagsFn getFlags = nullptr;
    PluginNoopFn noop = nullptr;
};

class PluginLibrary {
public:
    static constexpr const char* kFileName = "libDovezIduve3.so";

    // Loads the module and resolves its entries; null with a reason in error when the module
    // cannot be loaded or lacks Ext_Init.
    static std::unique_ptr<PluginLibrary> Load(const std::filesystem::path& path,
                                               std::string& error);
    // The plug-in next to the running executable.
    static std::filesystem::path DefaultPath();

    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const PluginExports& Exports() const { return m_exports; }
    const std::filesystem::path& Path() const { return m_path; }
    // Any other export of the module; null when there is none.
    void* FindExport(const char* name) const;
    // Names of the entries the module does not export.
    std::vector<std::string> MissingExports() const;

private:
    PluginLibrary(void* handle, std::filesystem::path path);
    void ResolveExports();

    void* m_handle;
    std::filesystem::path m_path;
    PluginExports m_exports;
    std::vector<std::string> m_missing;
};

}  // namespace nimbo::host
