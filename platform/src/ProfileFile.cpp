#include "ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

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

// Created with O_EXCL, so a name left by another writer is never reused; the mode 0644 passes
// through the umask as any new file's would.
UniqueFd CreateTemporary(const std::string& path, std::string& temporaryPath) {
    const std::string prefix =
        FolderOf(path) + "/." + NameOf(path) + "." + std::to_string(::getpid());
    for (;;) {
        temporaryPath = prefix + "." + std::to_string(g_temporaryCounter++) + ".tmp";
        UniqueFd fd(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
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

}  // namespace

ProfileFile::ProfileFile(std::string path) : m_path(std::move(path)) {}

ProfileFile::ReadResult ProfileFile::Read(std::string& text) const {
    text.clear();
    UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return ReadResult::Failed;
    }
    return ReadAll(fd.Get(), text, static_cast<size_t>(status.st_size)) ? ReadResult::Read
                                                                        : ReadResult::Failed;
}

bool ProfileFile::IsWritable() const {
    struct stat status {};
    if (::stat(m_path.c_str(), &status) != 0) {
        return errno == ENOENT;
    }
    // Without its owner's write bit a file is read-only, as a file marked so is on Windows, even
    // to a process that could write it anyway.
    return (status.st_mode & S_IWUSR) != 0 &&
           ::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool ProfileFile::Replace(std::string_view text) const {
    struct stat old {};
    const bool replacing = ::stat(m_path.c_str(), &old) == 0;
    std::string temporaryPath;
    UniqueFd fd = CreateTemporary(m_path, temporaryPath);
    if (!fd.Valid()) {
        return false;
    }
    TemporaryName temporary(temporaryPath);
    if (replacing && ::fchmod(fd.Get(), old.st_mode & 07777) != 0) {
        return false;
    }
    if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0 || !fd.Close()) {
        return false;
    }
    if (::rename(temporary.Path().c_str(), m_path.c_str()) != 0) {
        return false;
    }
    temporary.Release();
    SyncFolder(FolderOf(m_path));
    return true;
}

}  // namespace nimbo
