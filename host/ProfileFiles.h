// The replacement browser's own data files in its profile folder, as its data modules keep them:
//   favorites.txt  one favourite a line: TITLE <TAB> URL (UTF-8; lines starting with "#" are notes)
//   options.ini    the browser options as an INI file: [Section] and Key=Value lines
//   passwords.txt  one saved password a line: SITE <TAB> USER <TAB> PASSWORD, the password being
//                  the account's EncryptString text of context "passwords" (never the clear text)
// The folder and each missing file are made on first use with a few sample entries; the samples
// of passwords.txt need the account key, so without one that file starts with its notes only.
// Plain file work on the calling thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "HostCommandLine.h"

namespace nimbo::host {

class ProfileFiles {
public:
    enum class Category { Favorites, Options, Passwords, Reminders };

    // The context under which saved passwords are encrypted.
    static constexpr const char* kPasswordContext = "passwords";

    // Encrypts a clear password (UTF-8) under the account key; empty on failure.
    using Encrypt = std::function<std::string(const std::string&)>;

    // The profile of options (--profile, else $NIMBO_PROFILE, else <app data>/nimbo-host/profile).
    explicit ProfileFiles(const HostOptions& options);
    explicit ProfileFiles(std::filesystem::path folder);

    // Makes the folder and every missing file with its samples; false when a file cannot be made.
    bool Prepare(const Encrypt& encrypt);

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path FileOf(Category category) const;

    // The number of entries: favourites, option keys with a value, saved passwords.
    int CountFavorites() const;
    int CountOptions() const;
    int CountPasswords() const;

    static std::optional<Category> ParseCategory(const std::string& name);
    static const char* NameOf(Category category);
    // The backup category number the plug-in knows the category by (2, 100, 5, 4).
    static int32_t NumberOf(Category category);

private:
    std::filesystem::path m_folder;
};

}  // namespace nimbo::host
