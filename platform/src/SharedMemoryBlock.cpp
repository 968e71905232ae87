/*
 * Backs file mappings with POSIX shared memory: memfd_create for unnamed blocks, and shm_open
 * under a per-user name prefix for named ones. Create makes a named object exclusively and falls
 * back to Open when the name already exists. Open refuses objects not owned by this user. Only the
 * creating process unlinks a name, on destruction or at process exit. Map checks access, alignment
 * and bounds against the object's current size, then records each view with MappedViews.
 */
#include "SharedMemoryBlock.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "MappedViews.h"
#include "nimbo/SharedMemory.h"
#include "nimbo/Strings.h"

namespace nimbo::detail {

namespace {

// Windows maps views at multiples of its allocation granularity.
constexpr uint64_t kViewAlignment = 64 * 1024;

// Any errno not listed here, such as ENOSPC or EMFILE, is reported as ERROR_NOT_ENOUGH_MEMORY.
DWORD ErrorOf(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG:
        case EINVAL:
            return ERROR_INVALID_NAME;
        default:
            return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The user's own namespace: "/nimbo-<uid>-<name>".
std::optional<std::string> SystemName(LPCWSTR name) {
    const std::string text = WideToUtf8(name);
    // For uid 1000 and the name "map", this gives "/nimbo-1000-map".
    std::string systemName = "/nimbo-" + std::to_string(::geteuid()) + "-" + text;
    // A slash would nest the name. The leading slash is left out of the NAME_MAX comparison.
    if (text.find('/') != std::string::npos || systemName.size() - 1 > NAME_MAX) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return systemName;
}

bool IsOurs(int fd) {
    struct stat status {};
    // Owned by this effective uid and a regular file.
    return ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && S_ISREG(status.st_mode);
}

}  // namespace

SharedMemoryBlock::SharedMemoryBlock(UniqueFd fd, std::string systemName, bool writable,
                                     bool created)
    : m_fd(std::move(fd)),
      m_systemName(std::move(systemName)),
      m_writable(writable),
      m_creator(created ? ::getpid() : 0) {}

SharedMemoryBlock::~SharedMemoryBlock() {
    Unlink();
}

void SharedMemoryBlock::AtProcessExit() {
    Unlink();
}

void SharedMemoryBlock::Unlink() {
    // The pid check keeps a forked child from removing its parent's name. Clearing m_creator makes
    // a later call, such as the destructor after AtProcessExit, do nothing.
    if (m_creator != 0 && m_creator == ::getpid() && !m_systemName.empty()) {
        ::shm_unlink(m_systemName.c_str());
        m_creator = 0;
    }
}

std::shared_ptr<SharedMemoryBlock> SharedMemoryBlock::Create(LPCWSTR name, size_t size,
                                                             bool writable, bool* existed) {
    *existed = false;
    std::string systemName;
    int opened = -1;
    if (name == nullptr || name[0] == u'\0') {
        opened = ::memfd_create("nimbo-mapping", MFD_CLOEXEC);
    } else {
        const auto named = SystemName(name);
        if (!named) {
            return nullptr;
        }
        systemName = *named;
        // O_EXCL makes creation fail with EEXIST instead of quietly opening an object made by
        // someone else.
        opened = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (opened < 0 && errno == EEXIST) {
            // The requested size is not applied to the existing object. *existed is true only when
            // it opened, and on failure Open's error stands.
            auto block = Open(name, writable);
            *existed = block != nullptr;
            return block;
        }
    }
    if (opened < 0) {
        SetLastError(ErrorOf(errno));
        return nullptr;
    }
    UniqueFd fd(opened);
    // Sets the size of the new object. On failure a named object is unlinked so the name is not
    // left behind, and UniqueFd closes the descriptor.
    if (::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
        const int error = errno;
        if (!systemName.empty()) {
            ::shm_unlink(systemName.c_str());
        }
        SetLastError(ErrorOf(error));
        return nullptr;
    }
    return std::shared_ptr<SharedMemoryBlock>(
        new SharedMemoryBlock(std::move(fd), std::move(systemName), writable, true));
}

std::shared_ptr<SharedMemoryBlock> SharedMemoryBlock::Open(LPCWSTR name, bool writable) {
    if (name == nullptr || name[0] == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto systemName = SystemName(name);
    if (!systemName) {
        return nullptr;
    }
    UniqueFd fd(::shm_open(systemName->c_str(), writable ? O_RDWR : O_RDONLY, 0));
    if (!fd.Valid()) {
        SetLastError(ErrorOf(errno));
        return nullptr;
    }
    // Anyone may create a name in the shared folder: a block we do not own is not ours to use.
    if (!IsOurs(fd.Get())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return std::shared_ptr<SharedMemoryBlock>(
        new SharedMemoryBlock(std::move(fd), "", writable, false));
}

void* SharedMemoryBlock::Map(uint64_t offset, size_t bytes, bool write) const {
    if (write && !m_writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Only the offset must be aligned: 65536 passes, while 4096 fails with ERROR_MAPPED_ALIGNMENT.
    if (offset % kViewAlignment != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(m_fd.Get(), &status) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The size is read fresh from the descriptor on each call, so a block grown by another process
    // is seen.
    const auto size = static_cast<uint64_t>(status.st_size);
    // For a size of 131072 and an offset of 65536, up to 65536 bytes may be mapped; an offset of
    // 131072 fails.
    if (offset >= size || bytes > size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Zero bytes maps to the end: offset 65536 in a 131072-byte block maps 65536 bytes.
    const size_t length = bytes != 0 ? bytes : static_cast<size_t>(size - offset);
    const int protection = write ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view =
        ::mmap(nullptr, length, protection, MAP_SHARED, m_fd.Get(), static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    MappedViews::Instance().Add(view, length);
    return view;
}

}  // namespace nimbo::detail
