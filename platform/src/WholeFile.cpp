#include "nimbo/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>

#include "nimbo/UniqueFd.h"

namespace nimbo {

namespace {

// A file name removed again unless it was renamed into place.
class TemporaryName {
public:
    explicit TemporaryName(std::string path) : m_path(std::move(path)) {}
    ~TemporaryName() {
        if (!m_released) {
            ::unlink(m_path.c_str());
        }
    }
    TemporaryName(TemporaryName&& other) noexcept
        : m_path(std::move(other.m_path)), m_released(std::exchange(other.m_released, true)) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    TemporaryName& operator=(TemporaryName&&) = delete;

    const std::string& Path() const { return m_path; }
    void Release() { m_released = true; }

private:
    std::string m_path;
    bool m_released = false;
};

std::atomic<unsigned> g_temporaryCounter{0};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == path.npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == path.npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Reads straight into the text; sizeHint is the size the file had when opened.
bool ReadAll(int fd, std::string& text, size_t sizeHint) {
    size_t used = 0;
    text.resize(sizeHint + 1);  // the spare byte lets the end show without growing the text
    for (;;) {
        if (used == text.size()) {
            text.resize(text.size() * 2);
        }
        const ssize_t count = ::read(fd, text.data() + used, text.size() - used);
        if (count == 0) {
            text.resize(used);
            return true;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        used += static_cast<size_t>(count);
    }
}

// Created with O_EXCL, so a name left by another writer is never reused; a shared file's mode 0644
// passes through the umask as any new file's would.
UniqueFd CreateTemporary(const std::string& path, mode_t mode, std::string& temporaryPath) {
    const std::string prefix =
        FolderOf(path) + "/." + NameOf(path) + "." + std::to_string(::getpid());
    for (;;) {
        temporaryPath = prefix + "." + std::to_string(g_temporaryCounter++) + ".tmp";
        UniqueFd fd(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.Valid() || errno != EEXIST) {
            return fd;
        }
    }
}

// Makes the rename itself durable; the data is already synced, so a failure here loses nothing.
void SyncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get());
    }
}

// The permission bits the new file gets before its first byte: a private file's are set
// explicitly, so the umask cannot widen or narrow them.
bool SetAccess(int fd, const std::string& path, WholeFile::Access access) {
    if (access == WholeFile::Access::Private) {
        return ::fchmod(fd, 0600) == 0;
    }
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) {
        return errno == ENOENT;
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// A temporary file beside path holding bytes, synced; its name is removed again unless released.
std::optional<TemporaryName> WriteTemporary(const std::string& path, std::string_view bytes,
                                            WholeFile::Access access) {
    const mode_t mode = access == WholeFile::Access::Private ? 0600 : 0644;
    std::string temporaryPath;
    UniqueFd fd = CreateTemporary(path, mode, temporaryPath);
    if (!fd.Valid()) {
        return std::nullopt;
    }
    std::optional<TemporaryName> temporary(std::in_place, temporaryPath);
    if (!SetAccess(fd.Get(), path, access) || !WriteAll(fd.Get(), bytes) ||
        ::fsync(fd.Get()) != 0 || !fd.Close()) {
        return std::nullopt;
    }
    return temporary;
}

}  // namespace

WholeFile::WholeFile(std::string path) : m_path(std::move(path)) {}

WholeFile::ReadResult WholeFile::Read(std::string& bytes, uint64_t maxBytes) const {
    bytes.clear();
    UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) > maxBytes) {
        return ReadResult::Failed;
    }
    if (!ReadAll(fd.Get(), bytes, static_cast<size_t>(status.st_size)) || bytes.size() > maxBytes) {
        bytes.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

bool WholeFile::IsWritable() const {
    struct stat status {};
    if (::stat(m_path.c_str(), &status) != 0) {
        return errno == ENOENT;
    }
    // Without its owner's write bit a file is read-only, as a file marked so is on Windows, even
    // to a process that could write it anyway.
    return (status.st_mode & S_IWUSR) != 0 &&
           ::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool WholeFile::Replace(std::string_view bytes, Access access) const {
    std::optional<TemporaryName> temporary = WriteTemporary(m_path, bytes, access);
    if (!temporary || ::rename(temporary->Path().c_str(), m_path.c_str()) != 0) {
        return false;
    }
    temporary->Release();
    SyncFolder(FolderOf(m_path));
    return true;
}

// Linked into place rather than renamed, so that a file another writer created first is never
// replaced: the link fails with EEXIST and the temporary name goes.
WholeFile::CreateResult WholeFile::CreateNew(std::string_view bytes) const {
    std::optional<TemporaryName> temporary = WriteTemporary(m_path, bytes, Access::Private);
    if (!temporary) {
        return CreateResult::Failed;
    }
    if (::link(temporary->Path().c_str(), m_path.c_str()) != 0) {
        return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    }
    SyncFolder(FolderOf(m_path));
    return CreateResult::Created;
}

}  // namespace nimbo
