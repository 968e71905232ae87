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

namespace nimbo::detail {
namespace {

// Unlinks a file name at the end of the scope.
class RemovedName {
public:
    explicit RemovedName(std::string path) : m_path(std::move(path)) {}
    ~RemovedName() { ::unlink(m_path.c_str()); }
    RemovedName(const RemovedName&) = delete;
    RemovedName& operator=(const RemovedName&) = delete;

private:
    std::string m_path;
};

std::string ProtectFolder() {
    const std::u16string appData = GetAppDataFolder();
    return appData.empty() ? std::string() : WideToUtf8(appData) + "/.protect";
}

bool MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadKey(const std::string& path, ProtectKey::Bytes& key) {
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
        if (count <= 0) {
            return ReadResult::Failed;
        }
        used += static_cast<size_t>(count);
    }
    return ReadResult::Read;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes a fresh key under a private temporary name and links it into place. False when another
// process linked its key first (the caller then reads that one) or the key cannot be written.
bool CreateKey(const std::string& folder, const std::string& path) {
    ProtectKey::Bytes key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        return false;
    }
    const std::string temporary =
        folder + "/.key." + std::to_string(::getpid()) + "." + std::to_string(::gettid()) + ".tmp";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        return false;
    }
    RemovedName removeTemporary(temporary);
    const bool written = ::fchmod(fd.Get(), 0600) == 0 &&
                         WriteAll(fd.Get(), key.data(), key.size()) && ::fsync(fd.Get()) == 0;
    OPENSSL_cleanse(key.data(), key.size());
    return fd.Close() && written && ::link(temporary.c_str(), path.c_str()) == 0;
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
        CreateKey(folder, path);
        result = ReadKey(path, key);
    }
    return result == ReadResult::Read;
}

}  // namespace nimbo::detail
