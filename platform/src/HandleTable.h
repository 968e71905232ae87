// The process's open handles and the objects behind them. Lives for the whole process (never
// destroyed); any thread, under one lock that is never held while an object is destroyed or
// waited on. At exit every object still open is told so.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "KernelObject.h"

namespace nimbo::detail {

class HandleTable {
public:
    static HandleTable& Instance();

    HANDLE Add(std::shared_ptr<KernelObject> object);
    // Null, with ERROR_INVALID_HANDLE, when the handle is not open.
    std::shared_ptr<KernelObject> Find(HANDLE handle) const;
    template <typename Kind>
    std::shared_ptr<Kind> FindKind(HANDLE handle) const {
        auto object = std::dynamic_pointer_cast<Kind>(Find(handle));
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
        }
        return object;
    }
    bool Close(HANDLE handle);

private:
    HandleTable() = default;
    static void AtExit();

    mutable std::mutex m_mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> m_objects;
    uintptr_t m_lastValue = 0;
};

}  // namespace nimbo::detail
