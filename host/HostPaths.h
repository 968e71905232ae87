// Where the plug-in keeps its files, as the host reports them. The system spells these folders
// in mixed case; on this file system each is one folder spelled in lower case. Computed afresh at
// each call from the application-data folder in force. Safe on any thread.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

namespace nimbo::host {

class HostPaths {
public:
    // Makes folder (created when missing) the application-data folder of this process and of
    // the processes it starts; false, with the reason on err, when it cannot be used.
    static bool UseAppDataFolder(const std::filesystem::path& folder, std::ostream& err);
    // False, after saying why on err, when the application-data folder, its "nimbo" folder or
    // login.ini exists but this user cannot read and write it.
    static bool CheckAppDataFolder(std::ostream& err);
    static std::filesystem::path AppDataFolder();
    // <app data>/nimbo/apps/logs: DovezIduve30.log and DovezIduve31.log.
    static std::filesystem::path DiagnosticLogFolder();
    // <app data>/nimbo/extensions/favorites/log: one orblog_YYYY_MM_DD.log a day.
    static std::filesystem::path DailyLogFolder();
    // The log files that exist now, diagnostic logs first, each group sorted by name.
    static std::vector<std::filesystem::path> ExistingLogs();
};

}  // namespace nimbo::host
