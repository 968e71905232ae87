/*
 * Every folder is derived from GetAppDataFolder at each call, and the plug-in's log files found
 * there are listed. UseAppDataFolder publishes a chosen folder in NIMBO_APPDATA.
 * CheckAppDataFolder tests access from the folder down to login.ini.
 */
#include "HostPaths.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "nimbo/Paths.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> FilesIn(const fs::path& folder, bool (*wanted)(const std::string& name)) {
    std::vector<fs::path> files;
    std::error_code error;
    // Errors end the listing without a report: a missing folder gives an empty list, and a failed
    // increment keeps what was found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // On error, is_regular_file answers false, so that entry is skipped, as are folders and
        // other non-regular files.
        if (it->is_regular_file(error) && wanted(it->path().filename().string())) {
            files.push_back(it->path());
        }
    }
    // Sorting by path puts daily logs, whose names run year, month, day, oldest first.
    std::sort(files.begin(), files.end());
    return files;
}

bool IsDiagnosticLog(const std::string& name) {
    return name == "DovezIduve30.log" || name == "DovezIduve31.log";
}

bool IsDailyLog(const std::string& name) {
    return name.starts_with("orblog_") && name.ends_with(".log");
}

}  // namespace

fs::path HostPaths::AppDataFolder() {
    return fs::path(WideToUtf8(GetAppDataFolder()));
}

fs::path HostPaths::DiagnosticLogFolder() {
    return AppDataFolder() / "nimbo" / "apps" / "logs";
}

fs::path HostPaths::DailyLogFolder() {
    return AppDataFolder() / "nimbo" / "extensions" / "favorites" / "log";
}

std::vector<fs::path> HostPaths::ExistingLogs() {
    std::vector<fs::path> logs = FilesIn(DiagnosticLogFolder(), &IsDiagnosticLog);
    std::vector<fs::path> daily = FilesIn(DailyLogFolder(), &IsDailyLog);
    logs.insert(logs.end(), daily.begin(), daily.end());
    return logs;
}

bool HostPaths::CheckAppDataFolder(std::ostream& err) {
    const fs::path folder = AppDataFolder();
    for (const fs::path& path : {folder, folder / "nimbo", folder / "nimbo" / "login.ini"}) {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        // The first missing part ends the check with success, since nothing below a missing folder
        // can exist.
        if (status.type() == fs::file_type::not_found) {
            return true;
        }
        // A folder needs execute permission to be entered, while a file needs only read and write.
        const int mode = fs::is_directory(status) ? R_OK | W_OK | X_OK : R_OK | W_OK;
        if (error || access(path.c_str(), mode) != 0) {
            // errno is read straight after access, before the stream output below could change it.
            const std::string reason = error ? error.message() : std::strerror(errno);
            err << "nimbo-host: " << path.string() << " cannot be read and written: " << reason
                << "\n";
            return false;
        }
    }
    return true;
}

bool HostPaths::UseAppDataFolder(const fs::path& folder, std::ostream& err) {
    std::error_code error;
    // An absolute path keeps the variable meaningful for child processes started in another
    // working folder.
    const fs::path absolute = fs::absolute(folder, error);
    if (!error) {
        // A folder that already exists is not an error for create_directories.
        fs::create_directories(absolute, error);
    }
    if (error) {
        err << "nimbo-host: cannot use the application-data folder " << folder.string() << ": "
            << error.message() << "\n";
        return false;
    }
    // The last argument 1 replaces any value already in the environment.
    setenv("NIMBO_APPDATA", absolute.c_str(), 1);
    return true;
}

}  // namespace nimbo::host
