// The views this process has mapped, by base address, so that UnmapViewOfFile knows their
// length. Lives for the whole process; any thread, under one lock.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>

namespace nimbo::detail {

class MappedViews {
public:
    static MappedViews& Instance();

    void Add(void* base, size_t length);
    // Unmaps the view that starts at base; false when there is none.
    bool Remove(const void* base);

private:
    MappedViews() = default;

    std::mutex m_mutex;
    std::map<const void*, size_t> m_views;
};

}  // namespace nimbo::detail
