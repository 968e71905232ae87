// The object behind a handle: a file mapping, a process or a thread. Shared by the handle table
// and whoever is using it at the moment; each kind says which of its calls are thread-safe.
#pragma once

#include "nimbo/Handle.h"
#include "nimbo/System.h"

namespace nimbo::detail {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Waits until the object is signalled; objects that are never signalled fail.
    virtual DWORD Wait(DWORD /*milliseconds*/) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The process is exiting with this object still open: leave nothing behind outside it.
    virtual void AtProcessExit() {}
};

}  // namespace nimbo::detail
