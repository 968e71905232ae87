#include "HostPaths.h"

#include <stdlib.h>

#include <algorithm>
#include <system_error>

#include "nimbo/Paths.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> FilesIn(const fs::path& folder, bool (*wanted)(const std::string& name)) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && wanted(it->path().filename().string())) {
            files.push_back(it->path());
        }
    }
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

bool HostPaths::UseAppDataFolder(const fs::path& folder, std::ostream& err) {
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    if (!error) {
        fs::create_directories(absolute, error);
    }
    if (error) {
        err << "nimbo-host: cannot use the application-data folder " << folder.string() << ": "
            << error.message() << "\n";
        return false;
    }
    setenv("NIMBO_APPDATA", absolute.c_str(), 1);
    return true;
}

}  // namespace nimbo::host
