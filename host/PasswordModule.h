// The browser's password manager module, SignHelper.so, as the browser keeps it: the copy in the
// browser's own folder (beside the plug-in) is installed into <app data>/nimbo/apps/SignHelper/
// with its signature when that copy is missing or differs, and the installed module is loaded from
// there only when its signature verifies under the publisher key ([Keys] PublisherKey of
// nimbo-config.ini, else the build's). The plug-in reads its file version there and finds it
// loaded in the process, so the saved passwords take part in backups. The module stays loaded for
// the life of the process. Runs on the calling thread.
#pragma once

#include <filesystem>
#include <string>

namespace nimbo::host {

class PasswordModule {
public:
    static constexpr const char* kFileName = "SignHelper.so";

    // <app data>/nimbo/apps/SignHelper/SignHelper.so
    static std::filesystem::path InstalledPath();

    // Installs the module from browserFolder and loads it; false, with the reason in error, when
    // there is none to install or it does not verify. Loading it again changes nothing.
    static bool Load(const std::filesystem::path& browserFolder, std::string& error);
};

}  // namespace nimbo::host
