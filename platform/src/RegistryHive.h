// One hive of the registry, kept as an INI-form file: a key path is a section, a value an entry of
// it. Reads parse the file afresh; writes read, change and replace the whole file under a lock
// shared by the process. The current user's hive is created private (folder 0700, file 0600); the
// machine's hive is written only where the file system allows it. Usable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "RegistryValueText.h"
#include "nimbo/Registry.h"
#include "nimbo/WholeFile.h"

namespace nimbo {
class ProfileDocument;
}

namespace nimbo::detail {

class RegistryHive {
public:
    // The hive of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; none for any other root, or when the
    // current user's application-data folder cannot be found.
    static std::optional<RegistryHive> Of(HKEY root);

    RegistryHive(std::string path, bool isPrivate);

    // None when the key or the value does not exist.
    std::optional<RegistryValue> Get(std::u16string_view subKey, std::u16string_view name) const;
    LSTATUS Set(std::u16string_view subKey, std::u16string_view name,
                const RegistryValue& value) const;
    LSTATUS Delete(std::u16string_view subKey, std::u16string_view name) const;

    // "A\B" for "\A\\B\"; "\" for the root key itself.
    static std::u16string SectionOf(std::u16string_view subKey);
    // "@" for the unnamed value.
    static std::u16string EntryNameOf(std::u16string_view name);

private:
    // Writes the document whole; a private hive's file is readable by its owner only.
    bool Replace(const WholeFile& file, const ProfileDocument& document) const;

    std::string m_path;
    bool m_private;
};

}  // namespace nimbo::detail
