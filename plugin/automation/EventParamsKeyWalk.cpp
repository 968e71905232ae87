/*
 * The shared walk keeps one owner serial and last key behind a mutex. Each step finds the next
 * pair with upper_bound on the last key, so inserted or erased pairs never invalidate it.
 */
#include "automation/EventParamsKeyWalk.h"

CEventParamsKeyWalk& CEventParamsKeyWalk::Instance() {
    static CEventParamsKeyWalk walk;
    return walk;
}

bool CEventParamsKeyWalk::Step(uint64_t owner, const Pairs& pairs, bool restart,
                               std::u16string* key, std::u16string* value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A continuing step from an object that does not hold the walk fails and leaves the walk
    // untouched.
    if (!restart && (m_owner == 0 || m_owner != owner)) {
        return false;
    }
    const auto next = restart ? pairs.begin() : pairs.upper_bound(m_lastKey);
    if (next == pairs.end()) {
        m_owner = 0;
        m_lastKey.clear();
        return false;
    }
    m_owner = owner;
    m_lastKey = next->first;
    *key = next->first;
    *value = next->second;
    return true;
}

void CEventParamsKeyWalk::Forget(uint64_t owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_owner == owner) {
        m_owner = 0;
        m_lastKey.clear();
    }
}
