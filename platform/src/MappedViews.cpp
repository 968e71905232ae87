/*
 * Keeps a process-wide map from view base address to length. Add records a view; Remove forgets it
 * and unmaps it with the recorded length.
 */
#include "MappedViews.h"

#include <sys/mman.h>

namespace nimbo::detail {

MappedViews& MappedViews::Instance() {
    // Allocated and never deleted, so no destructor runs at exit.
    static auto* views = new MappedViews;
    return *views;
}

void MappedViews::Add(void* base, size_t length) {
    std::lock_guard lock(m_mutex);
    m_views[base] = length;
}

bool MappedViews::Remove(const void* base) {
    size_t length = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_views.find(base);
        if (found == m_views.end()) {
            return false;
        }
        // The unmap happens after the lock is released.
        length = found->second;
        m_views.erase(found);
    }
    ::munmap(const_cast<void*>(base), length);
    return true;
}

}  // namespace nimbo::detail
