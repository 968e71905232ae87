// The process-wide record of every call the plug-in makes to the host object and its tables, in
// the order they arrived. The host tables hold plain function pointers, so the record cannot
// belong to one host object; it is one object for the process. Every member may be called from
// any thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "HostCall.h"

namespace nimbo::host {

class CallRecorder {
public:
    static CallRecorder& Instance();

    void Record(HostCall call);
    std::vector<HostCall> Calls() const;
    // The calls to one entry of one table, in order.
    std::vector<HostCall> CallsTo(std::string_view table, int32_t offset) const;
    void Clear();

    // Writes one line per call (HostCall::ToLine); false when the file cannot be written whole.
    bool WriteTo(const std::filesystem::path& file) const;

private:
    CallRecorder() = default;

    mutable std::mutex m_mutex;
    std::vector<HostCall> m_calls;
};

}  // namespace nimbo::host
