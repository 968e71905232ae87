/*
 * Finds or makes the current user's protection key. The folder under the app-data folder is made
 * first, then the key file is read. Only when the file is missing is a new key written, after
 * which the file is read again, so the bytes returned always come from the file.
 */
#include "ProtectKey.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "nimbo/UniqueFd.h"
#include "nimbo/WholeFile.h"

namespace nimbo::detail {
namespace {

std::string ProtectFolder() {
    const std::u16string appData = GetAppDataFolder();
    return appData.empty() ? std::string() : WideToUtf8(appData) + "/.protect";
}

bool MakeFolder(const std::string& folder) {
    std::error_code error;
    // Errors here are ignored, because whether the folders exist is settled by the stat below.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    // The mode 0700 passes through the umask, and a folder that already exists keeps its own mode.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadKey(const std::string& path, ProtectKey::Bytes& key) {
    // O_NOFOLLOW refuses a key path that is a symbolic link.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size != static_cast<off_t>(ProtectKey::kBytes)) {
        return ReadResult::Failed;
    }
    size_t used = 0;
    while (used < key.size()) {
        const ssize_t count = ::read(fd.Get(), key.data() + used, key.size() - used);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Reaching end of file before kBytes bytes means the file shrank after fstat.
        if (count <= 0) {
            return ReadResult::Failed;
        }
        used += static_cast<size_t>(count);
    }
    return ReadResult::Read;
}

// Writes a fresh key and puts it in place whole. False when another process put its key there
// first (the caller then reads that one) or the key cannot be written.
bool CreateKey(const std::string& path) {
    ProtectKey::Bytes key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
    const bool created = WholeFile(path).CreateNew(bytes) == WholeFile::CreateResult::Created;
    OPENSSL_cleanse(key.data(), key.size());
    return created;
}

}  // namespace

std::string ProtectKey::FilePath() {
    const std::string folder = ProtectFolder();
    return folder.empty() ? std::string() : folder + "/key";
}

bool ProtectKey::Load(Bytes& key) {
    const std::string folder = ProtectFolder();
    if (folder.empty() || !MakeFolder(folder)) {
        return false;
    }
    const std::string path = folder + "/key";
    ReadResult result = ReadKey(path, key);
    if (result == ReadResult::Missing) {
        // Its result is not needed: whether this process or a racing one wrote the key, the second
        // read takes the file's content.
        CreateKey(path);
        result = ReadKey(path, key);
    }
    return result == ReadResult::Read;
}

}  // namespace nimbo::detail
