/*
 * Keeps the calls in one mutex-guarded vector held by a function-local static that is created on
 * first use. Readers get copies, so they can look through them while other threads keep recording.
 */
#include "CallRecorder.h"

#include <fstream>

namespace nimbo::host {

CallRecorder& CallRecorder::Instance() {
    static CallRecorder recorder;
    return recorder;
}

void CallRecorder::Record(HostCall call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

std::vector<HostCall> CallRecorder::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<HostCall> CallRecorder::CallsTo(std::string_view table, int32_t offset) const {
    std::lock_guard lock(m_mutex);
    std::vector<HostCall> matching;
    for (const HostCall& call : m_calls) {
        if (call.table == table && call.offset == offset) {
            matching.push_back(call);
        }
    }
    return matching;
}

void CallRecorder::Clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

bool CallRecorder::WriteTo(const std::filesystem::path& file) const {
    // Works on a copy so the lock is not held during file output. The trunc flag replaces an
    // earlier record, and checking fail after close covers both a file that never opened and a
    // write that failed.
    std::vector<HostCall> calls = Calls();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const HostCall& call : calls) {
        out << call.ToLine() << '\n';
    }
    out.close();
    return !out.fail();
}

}  // namespace nimbo::host
