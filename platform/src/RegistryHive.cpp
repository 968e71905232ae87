/*
 * Maps HKCU and HKLM to INI files and turns registry calls into ProfileDocument operations. Of
 * picks the file: the user's under the app-data folder, the machine's from an environment setting
 * or a fixed default. Get reads and parses without a lock. Set and Delete hold one process-wide
 * mutex while they read, check, change and replace the whole file, so threads of this process do
 * not lose each other's changes, but other processes are not held off.
 */
#include "RegistryHive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "ProfileDocument.h"
#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "nimbo/WholeFile.h"
#include "nimbo/WinError.h"

namespace nimbo::detail {

namespace {

constexpr const char* kMachineHiveSetting = "NIMBO_MACHINE_REGISTRY";
constexpr const char* kDefaultMachineHive = "/etc/nimbo/registry.ini";

// A function-local static, so the mutex exists before the first write whatever the initialisation
// order; one mutex covers all hives of the process.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

bool SameName(std::u16string_view left, std::u16string_view right) {
    return CompareNoCase(left, right) == 0;
}

// Creates each missing folder of path (not its last component) with mode 0700.
bool CreateFolders(const std::string& path) {
    // Starting at 1 skips the leading slash of an absolute path, so for "/a/b/HKCU.ini" it makes
    // "/a" and then "/a/b". Existing folders keep their mode.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<RegistryHive> RegistryHive::Of(HKEY root) {
    // The path is worked out at each call, so a change of the app-data folder takes effect on the
    // next call.
    if (root == HKEY_CURRENT_USER) {
        const std::string appData = WideToUtf8(GetAppDataFolder());
        if (appData.empty()) {
            return std::nullopt;
        }
        return RegistryHive(appData + "/.registry/HKCU.ini", true);
    }
    if (root == HKEY_LOCAL_MACHINE) {
        const char* setting = std::getenv(kMachineHiveSetting);
        return RegistryHive(setting != nullptr && *setting != '\0' ? setting : kDefaultMachineHive,
                            false);
    }
    return std::nullopt;
}

RegistryHive::RegistryHive(std::string path, bool isPrivate)
    : m_path(std::move(path)), m_private(isPrivate) {}

std::u16string RegistryHive::SectionOf(std::u16string_view subKey) {
    std::u16string section;
    // Empty components before, between or after backslashes are dropped and names keep their case,
    // so a path of only backslashes ends up empty.
    while (!subKey.empty()) {
        const size_t end = std::min(subKey.find(u'\\'), subKey.size());
        if (end > 0) {
            if (!section.empty()) {
                section += u'\\';
            }
            section += subKey.substr(0, end);
        }
        subKey.remove_prefix(std::min(end + 1, subKey.size()));
    }
    return section.empty() ? u"\\" : section;
}

std::u16string RegistryHive::EntryNameOf(std::u16string_view name) {
    return name.empty() ? u"@" : std::u16string(name);
}

std::optional<RegistryValue> RegistryHive::Get(std::u16string_view subKey,
                                               std::u16string_view name) const {
    std::string text;
    if (WholeFile(m_path).Read(text) != WholeFile::ReadResult::Read) {
        return std::nullopt;
    }
    const std::u16string entryName = EntryNameOf(name);
    for (const std::u16string& entry :
         ProfileDocument::Parse(std::move(text)).Entries(SectionOf(subKey))) {
        // Key names cannot hold '=', as SetValue refuses them, so the first '=' ends the name.
        const size_t separator = entry.find(u'=');
        // Entries gives one entry per key, the first of its name, so this case-blind match finds
        // that one.
        if (SameName(std::u16string_view(entry).substr(0, separator), entryName)) {
            return RegistryValueText::Decode(std::u16string_view(entry).substr(separator + 1));
        }
    }
    return std::nullopt;
}

LSTATUS RegistryHive::Set(std::u16string_view subKey, std::u16string_view name,
                          const RegistryValue& value) const {
    std::lock_guard lock(WriteLock());
    const WholeFile file(m_path);
    std::string before;
    const WholeFile::ReadResult read = file.Read(before);
    // An unreadable file is not overwritten; only a missing one is started afresh.
    if (read == WholeFile::ReadResult::Failed) {
        return ERROR_ACCESS_DENIED;
    }
    // Only the user's hive makes its folders, so the machine hive's folder must already exist.
    if (read == WholeFile::ReadResult::Missing && m_private && !CreateFolders(m_path)) {
        return ERROR_ACCESS_DENIED;
    }
    // Checked before anything changes, so a read-only file fails with ERROR_ACCESS_DENIED rather
    // than being replaced.
    if (!file.IsWritable()) {
        return ERROR_ACCESS_DENIED;
    }
    ProfileDocument document = ProfileDocument::Parse(before);
    if (!document.SetValue(SectionOf(subKey), EntryNameOf(name),
                           RegistryValueText::Encode(value))) {
        return ERROR_INVALID_PARAMETER;
    }
    return Replace(file, document) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegistryHive::Delete(std::u16string_view subKey, std::u16string_view name) const {
    std::lock_guard lock(WriteLock());
    const WholeFile file(m_path);
    std::string before;
    const WholeFile::ReadResult read = file.Read(before);
    if (read == WholeFile::ReadResult::Missing) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (read == WholeFile::ReadResult::Failed) {
        return ERROR_ACCESS_DENIED;
    }
    ProfileDocument document = ProfileDocument::Parse(before);
    // The key is looked up before writability is checked, so a missing value reports
    // ERROR_FILE_NOT_FOUND even in a read-only file.
    if (!document.DeleteKey(SectionOf(subKey), EntryNameOf(name))) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (!file.IsWritable()) {
        return ERROR_ACCESS_DENIED;
    }
    return Replace(file, document) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

bool RegistryHive::Replace(const WholeFile& file, const ProfileDocument& document) const {
    return file.Replace(document.Serialize(),
                        m_private ? WholeFile::Access::Private : WholeFile::Access::Shared);
}

}  // namespace nimbo::detail
