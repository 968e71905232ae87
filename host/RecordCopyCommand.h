// The browser's record-copy request, "nimbo-host /tp:15 /v:<folder>", which the plug-in starts
// once per account after a login: the host copies its profile's records (the regular files of
// the profile's "records" folder) into "records/" of the account folder <app data>/nimbo/<folder>/
// and exits. The profile is --profile, else $NIMBO_PROFILE (which the run command sets for the
// processes it starts), else <app data>/nimbo-host/profile. Runs on the calling thread.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "HostCommandLine.h"

namespace nimbo::host {

class RecordCopyCommand {
public:
    static constexpr const char* kRequest = "/tp:15";
    static constexpr const char* kFolderPrefix = "/v:";

    // The folder named by exactly "/tp:15" "/v:<folder>", or false for any other command line.
    static bool Matches(const std::vector<std::string>& arguments, std::string* folder);
    // 0 when the records were copied (or there were none), 1 on a failure; a folder that is not a
    // plain name is refused, so the request never reaches outside the data folder.
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
    static std::filesystem::path ProfileFolder(const HostOptions& options);
};

}  // namespace nimbo::host
