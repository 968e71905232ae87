/*
 * Answers the record-copy request: Matches picks the folder out of the exact two-argument form,
 * and Execute checks that it is a single path component, then copies the regular files of the
 * profile's records folder into that account's records folder. A missing source is not an error;
 * the first failed copy ends the run with status 1.
 */
#include "RecordCopyCommand.h"

#include <cstdlib>
#include <ostream>
#include <system_error>

#include "HostPaths.h"

namespace fs = std::filesystem;

namespace nimbo::host {

namespace {

// Rejects "", ".", "..", and any name containing "/", such as "a/b" or "../x", so the target stays
// one level below <app data>/nimbo.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool RecordCopyCommand::Matches(const std::vector<std::string>& arguments, std::string* folder) {
    // The order is fixed: {"/tp:15", "/v:acct"} gives "acct". A bare "/v:" still matches with an
    // empty folder, which Execute then refuses.
    if (arguments.size() != 2 || arguments[0] != kRequest ||
        !arguments[1].starts_with(kFolderPrefix)) {
        return false;
    }
    *folder = arguments[1].substr(std::string(kFolderPrefix).size());
    return true;
}

fs::path RecordCopyCommand::ProfileFolder(const HostOptions& options) {
    if (options.profile) {
        return *options.profile;
    }
    // An empty $NIMBO_PROFILE is treated like an unset one.
    if (const char* profile = std::getenv("NIMBO_PROFILE"); profile != nullptr && *profile != 0) {
        return profile;
    }
    return HostPaths::AppDataFolder() / "nimbo-host" / "profile";
}

int RecordCopyCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    const std::string& folder = options.recordCopyFolder.value_or(std::string());
    if (!IsPlainName(folder)) {
        err << "nimbo-host: the record-copy folder '" << folder << "' is not a plain name\n";
        return 1;
    }
    const fs::path records = ProfileFolder(options) / "records";
    const fs::path target = HostPaths::AppDataFolder() / "nimbo" / folder / "records";
    std::error_code error;
    // No records folder means nothing to copy, which is reported as success.
    if (!fs::is_directory(records, error)) {
        out << "No records to copy: " << records.string() << " does not exist.\n";
        return 0;
    }
    fs::create_directories(target, error);
    if (error) {
        err << "nimbo-host: cannot create " << target.string() << ": " << error.message() << "\n";
        return 1;
    }
    int copied = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(records, error)) {
        // Symbolic links and anything other than a regular file are skipped, so only real files in
        // records are copied.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) {
            continue;
        }
        // Existing files of the same name are overwritten. After a failure, the files copied
        // before it stay in place.
        fs::copy_file(entry.path(), target / entry.path().filename(),
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            err << "nimbo-host: cannot copy " << entry.path().string() << ": " << error.message()
                << "\n";
            return 1;
        }
        ++copied;
    }
    out << "Copied " << copied << (copied == 1 ? " record file" : " record files") << " from "
        << records.string() << " to " << target.string() << "\n";
    return 0;
}

}  // namespace nimbo::host
