/*
 * Builds the plug-in's folders and file paths from the application-data folder, the host
 * executable's folder and the loaded modules. Fixed paths are function-local statics, built once
 * on first call and thread-safe by the language's rules. The statistics, log and host-folder paths
 * are rebuilt at each call.
 */
#include "common/PluginPaths.h"

#include "common/KeptText.h"
#include "nimbo/Module.h"
#include "nimbo/Paths.h"

namespace {

std::u16string VersionOfFile(const std::u16string& path) {
    return path.empty() ? std::u16string() : nimbo::GetFileVersionText(path);
}

// A null module names the process's executable; the string ends at the character count
// GetModuleFileNameW returns.
std::u16string ModulePath(HMODULE module) {
    char16_t buffer[4096] = {};
    const DWORD length = GetModuleFileNameW(module, buffer, 4096);
    return std::u16string(buffer, length);
}

}  // namespace

const std::u16string& CPluginPaths::DataFolder() {
    static const std::u16string folder = nimbo::GetAppDataFolder() + u"/nimbo/";
    return folder;
}

const std::u16string& CPluginPaths::DataSubFolder() {
    static const std::u16string folder = DataFolder() + u"data/";
    return folder;
}

const std::u16string& CPluginPaths::LoginIni() {
    static const std::u16string file = DataFolder() + u"login.ini";
    return file;
}

std::u16string CPluginPaths::StatisticsFile(int store) {
    // Store 0 picks loginstat.ini; any other number, 2 or -1 alike, picks loginstat2.ini.
    return DataFolder() + (store == 0 ? u"extensions/RizarArizu/loginstat.ini"
                                      : u"extensions/RizarArizu/loginstat2.ini");
}

std::u16string CPluginPaths::DailyLogBase() {
    return DataFolder() + u"extensions/favorites";
}

std::u16string CPluginPaths::HostFolderFile(const char16_t* fileName) {
    return nimbo::GetExecutableFolder() + u"/" + fileName;
}

const std::u16string& CPluginPaths::HostBaseName() {
    static const std::u16string name = [] {
        std::u16string path = ModulePath(nullptr);
        path = path.substr(path.find_last_of(u'/') + 1);
        // An extension is dropped only after a dot that is not the first character: "host.exe"
        // gives "host", while ".host" stays whole.
        const size_t dot = path.find_last_of(u'.');
        return dot == std::u16string::npos || dot == 0 ? path : path.substr(0, dot);
    }();
    return name;
}

std::u16string CPluginPaths::HostVersion() {
    static CKeptText<std::u16string> version;
    return version.Get([] { return VersionOfFile(ModulePath(nullptr)); });
}

std::u16string CPluginPaths::OwnVersion() {
    static CKeptText<std::u16string> version;
    return version.Get([] { return VersionOfFile(ModulePath(OwnModule())); });
}

HMODULE CPluginPaths::OwnModule() {
    // The address of one of this module's own functions finds the plug-in's module rather than the
    // host's.
    static const HMODULE module =
        nimbo::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&CPluginPaths::OwnModule));
    return module;
}
