#include "SharedObject.h"

#include <dlfcn.h>
#include <link.h>

namespace nimbo::detail {

std::unique_ptr<SharedObject> SharedObject::Open(const char* path, int flags, std::string* error) {
    void* handle = ::dlopen(path, flags);
    if (handle == nullptr) {
        const char* message = ::dlerror();
        if (error != nullptr) {
            *error = message != nullptr ? message : "dlopen failed";
        }
        return nullptr;
    }
    return std::unique_ptr<SharedObject>(new SharedObject(handle));
}

SharedObject::~SharedObject() {
    ::dlclose(m_handle);
}

void* SharedObject::Symbol(const char* name) const {
    return ::dlsym(m_handle, name);
}

HMODULE SharedObject::Base() const {
    // The link map gives the object's dynamic section, an address inside it; dladdr turns that
    // into the load address every other handle in the layer is measured by.
    link_map* map = nullptr;
    if (::dlinfo(m_handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_ld == nullptr) {
        return nullptr;
    }
    Dl_info info{};
    if (::dladdr(map->l_ld, &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

}  // namespace nimbo::detail
