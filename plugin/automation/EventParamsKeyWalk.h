// The one walk over key/value pairs that get_NextKey of every event parameters object shares in
// the process. It remembers the object that owns it by that object's serial number (never
// reused, unlike an address) and the last key it gave, never an iterator: so a walk whose object
// was destroyed, or whose pairs changed, can never lead into freed memory. Safe on any thread;
// only one walk is in progress at a time.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CEventParamsKeyWalk {
public:
    using Pairs = std::map<std::u16string, std::u16string>;

    static CEventParamsKeyWalk& Instance();

    // Restart: take over the walk and give the first pair of pairs. Otherwise give the pair after
    // the last one given, when owner holds the walk; a walk that belongs to another object is left
    // as it is. False, with the walk ended when owner held it, when there is no such pair.
    bool Step(uint64_t owner, const Pairs& pairs, bool restart, std::u16string* key,
              std::u16string* value);
    // Ends the walk when owner holds it.
    void Forget(uint64_t owner);

private:
    CEventParamsKeyWalk() = default;

    std::mutex m_mutex;
    uint64_t m_owner = 0;  // 0: no walk in progress
    std::u16string m_lastKey;
};
