/*
 * Copies the password manager module and its signature from the browser folder into the app data
 * folder. Unless a module at that path is already loaded, it then loads the copy through signature
 * verification. The publisher key comes from nimbo-config.ini, with the built-in key as the
 * default.
 */
#include "PasswordModule.h"

#include <fstream>
#include <iterator>

#include "HostPaths.h"
#include "NimboPublisherKey.h"
#include "nimbo/Module.h"
#include "nimbo/ModuleSignature.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

namespace fs = std::filesystem;

// Buffer length in char16_t units for the key read from the config file, terminator included;
// GetPrivateProfileStringW truncates longer values.
constexpr size_t kKeyChars = 130;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies source over target when target is missing or holds other bytes.
bool InstallFile(const fs::path& source, const fs::path& target) {
    // Identical bytes skip the copy, so an unchanged module is not rewritten.
    if (fs::exists(target) && Bytes(source) == Bytes(target)) {
        return true;
    }
    std::error_code error;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    return !error;
}

std::string PublisherKey() {
    const std::u16string config =
        Utf8ToWide((HostPaths::AppDataFolder() / "nimbo" / "nimbo-config.ini").string());
    const std::u16string build = Utf8ToWide(kNimboBuildPublisherKey);
    char16_t key[kKeyChars] = {};
    GetPrivateProfileStringW(u"Keys", u"PublisherKey", build.c_str(), key, kKeyChars,
                             config.c_str());
    return WideToUtf8(key);
}

}  // namespace

fs::path PasswordModule::InstalledPath() {
    return HostPaths::AppDataFolder() / "nimbo" / "apps" / "SignHelper" / kFileName;
}

bool PasswordModule::Load(const fs::path& browserFolder, std::string& error) {
    const fs::path source = browserFolder / kFileName;
    const fs::path target = InstalledPath();
    if (!fs::exists(source)) {
        error = "no password manager module in " + browserFolder.string();
        return false;
    }
    std::error_code made;
    // The error is not checked here; a folder that could not be made shows up as a failed copy
    // below.
    fs::create_directories(target.parent_path(), made);
    fs::path signature = target;
    signature += ".sig";
    if (!InstallFile(source, target) || !InstallFile(fs::path(source).concat(".sig"), signature)) {
        error = "cannot install the password manager module into " + target.parent_path().string();
        return false;
    }
    const std::u16string path = Utf8ToWide(target.string());
    // A module already loaded from this path is accepted without being verified again.
    if (GetModuleHandleW(path.c_str()) != nullptr) {
        return true;
    }
    if (nimbo::LoadSignedLibraryW(path, PublisherKey()) == nullptr) {
        error = "the password manager module " + target.string() + " did not verify or load";
        return false;
    }
    return true;
}

}  // namespace nimbo::host
