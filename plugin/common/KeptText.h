// A text computed on demand and kept once it is not empty; until then every Get computes it
// again. The computation runs under the object's lock, so concurrent first uses compute it once.
#pragma once

#include <mutex>

template <typename Text>
class CKeptText {
public:
    template <typename Compute>
    Text Get(Compute compute) {
        std::lock_guard lock(m_mutex);
        if (m_value.empty()) {
            m_value = compute();
        }
        return m_value;
    }

private:
    std::mutex m_mutex;
    Text m_value;
};
