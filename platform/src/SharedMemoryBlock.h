// An open shared-memory block: its descriptor, whether this handle may write, and whether this
// process created the name (and so removes it when done). Immutable after opening; any thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "KernelObject.h"
#include "nimbo/UniqueFd.h"

namespace nimbo::detail {

class SharedMemoryBlock : public KernelObject {
public:
    // Null with the Win32 error on failure; *existed tells whether the name was there already.
    static std::shared_ptr<SharedMemoryBlock> Create(LPCWSTR name, size_t size, bool writable,
                                                     bool* existed);
    static std::shared_ptr<SharedMemoryBlock> Open(LPCWSTR name, bool writable);
    ~SharedMemoryBlock() override;

    void AtProcessExit() override;

    // Maps bytes from offset (0 bytes: to the end) and records the view for unmapping. Null with
    // the Win32 error on failure.
    void* Map(uint64_t offset, size_t bytes, bool write) const;

private:
    SharedMemoryBlock(UniqueFd fd, std::string systemName, bool writable, bool created);
    void Unlink();

    UniqueFd m_fd;
    // The name as the system knows it; empty for an unnamed block.
    std::string m_systemName;
    bool m_writable;
    // Set in the creating process only; a forked child does not unlink its parent's blocks.
    pid_t m_creator;
};

}  // namespace nimbo::detail
