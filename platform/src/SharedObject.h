// A shared object opened with dlopen, closed (one dlopen reference dropped) when the object is
// destroyed. Use from any thread; the dynamic linker serialises its own work.
#pragma once

#include <memory>
#include <string>

#include "nimbo/WinTypes.h"

namespace nimbo::detail {

class SharedObject {
public:
    // `path` null opens the executable's global scope. Null on failure; `error` (if given) then
    // holds the dynamic linker's message.
    static std::unique_ptr<SharedObject> Open(const char* path, int flags,
                                              std::string* error = nullptr);
    ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // The symbol as the dynamic linker resolves it from this object's scope, or null.
    void* Symbol(const char* name) const;
    // The object's module handle: its load address as dladdr reports it.
    HMODULE Base() const;

private:
    explicit SharedObject(void* handle) : m_handle(handle) {}

    void* m_handle;
};

}  // namespace nimbo::detail
