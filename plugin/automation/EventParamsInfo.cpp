/*
 * Each event parameters object takes a process-unique serial from an atomic counter and serves
 * every getter and setter from its own copy of the parameters, m_params. Strings leave as new
 * BSTRs and arrive as copies. Pair enumeration goes through the shared key walk under the serial,
 * and the destructor releases any walk the object still holds. ReadFrom works in the other
 * direction, rebuilding a record from any IEventParamsInfo through its getters.
 */
#include "automation/EventParamsInfo.h"

#include <atomic>
#include <string>

#include "automation/AutomationStrings.h"
#include "automation/AutomationTables.h"
#include "automation/EventParamsKeyWalk.h"

namespace {

uint64_t NewSerial() {
    static std::atomic<uint64_t> last{0};
    // The increment comes before the read, so the first serial is 1; 0, which the walk uses for
    // "no owner", is never handed out.
    return ++last;
}

}  // namespace

CEventParamsInfo::CEventParamsInfo()
    : CPVCObject(kEventParamsInfoTable, CPVCObjectCore::kCounted), m_serial(NewSerial()) {}

CEventParamsInfo::CEventParamsInfo(EventParams* source) : CEventParamsInfo() {
    if (source != nullptr) {
        // Later changes stay in this copy until WriteBack copies them out.
        m_params = *source;
        m_source = source;
    }
}

CEventParamsInfo::~CEventParamsInfo() {
    // Ends a walk this object left unfinished, so it is not left held by a serial that no object
    // will use again.
    CEventParamsKeyWalk::Instance().Forget(m_serial);
}

void CEventParamsInfo::WriteBack() {
    if (m_source != nullptr) {
        *m_source = m_params;
        // Cleared so that a second call does nothing.
        m_source = nullptr;
    }
}

EventParams CEventParamsInfo::ReadFrom(DovezIduve3::IEventParamsInfo& info) {
    EventParams params;
    params.id = TakeBstr(info.get_ID());
    params.context = info.get_Context();
    params.tag = TakeBstr(info.get_Tag());
    params.asyn = info.get_Asyn();
    // A position of 0 asks get_NextKey to restart, so the loop begins at the first pair.
    int32_t position = 0;
    BSTR key = nullptr;
    BSTR value = nullptr;
    while (info.get_NextKey(&position, &key, &value) != 0) {
        std::u16string keyText = TakeBstr(key);
        // The key is taken before the value. When the source gives the same key twice, the later
        // value wins.
        params.keyValue.insert_or_assign(std::move(keyText), TakeBstr(value));
    }
    return params;
}

BSTR CEventParamsInfo::get_ID() {
    return MakeBstr(m_params.id);
}
void CEventParamsInfo::put_ID(const char16_t* value) {
    m_params.id = ArgumentText(value);
}

intptr_t CEventParamsInfo::get_Context() {
    return m_params.context;
}
void CEventParamsInfo::put_Context(intptr_t value) {
    m_params.context = value;
}

BSTR CEventParamsInfo::get_Tag() {
    return MakeBstr(m_params.tag);
}
void CEventParamsInfo::put_Tag(const char16_t* value) {
    m_params.tag = ArgumentText(value);
}

int32_t CEventParamsInfo::get_Asyn() {
    return m_params.asyn;
}
void CEventParamsInfo::put_Asyn(int32_t value) {
    m_params.asyn = value;
}

int32_t CEventParamsInfo::get_KeyValue(const char16_t* key, BSTR* value) {
    if (value == nullptr) {
        return 0;
    }
    // A null key looks up the empty key.
    const auto found = m_params.keyValue.find(ArgumentText(key));
    if (found == m_params.keyValue.end()) {
        return 0;
    }
    *value = MakeBstr(found->second);
    return 1;
}

void CEventParamsInfo::put_KeyValue(const char16_t* key, const char16_t* value) {
    m_params.keyValue.insert_or_assign(ArgumentText(key), ArgumentText(value));
}

int32_t CEventParamsInfo::get_NextKey(int32_t* position, BSTR* key, BSTR* value) {
    if (position == nullptr || key == nullptr || value == nullptr) {
        return 0;
    }
    std::u16string nextKey;
    std::u16string nextValue;
    // Only 0 restarts the walk; any other value continues it, whatever the number.
    const bool restart = *position == 0;
    if (!CEventParamsKeyWalk::Instance().Step(m_serial, m_params.keyValue, restart, &nextKey,
                                              &nextValue)) {
        *position = 0;
        return 0;
    }
    *key = MakeBstr(nextKey);
    *value = MakeBstr(nextValue);
    ++*position;
    return 1;
}

void CEventParamsInfo::clear_KeyValue() {
    m_params.keyValue.clear();
}
