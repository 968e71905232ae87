// The host's own event parameters, handed to the login manager's calls: an ID, a context, a tag,
// the Asyn flag and a map of key-value texts walked in key order. The host owns the object, so
// AddRef and Release only count. One thread at a time.
#pragma once

#include <map>
#include <string>

#include "HostObject.h"

namespace nimbo::host {

class HostEventParams final : public HostObject<DovezIduve3::IEventParamsInfo> {
public:
    HostEventParams() : HostObject(DovezIduve3::InterfaceName::kIEventParamsInfo) {}
    HostEventParams(const HostEventParams&) = delete;
    HostEventParams& operator=(const HostEventParams&) = delete;

    BSTR get_ID() override;
    void put_ID(const char16_t* value) override { m_id = Text(value); }
    intptr_t get_Context() override { return m_context; }
    void put_Context(intptr_t value) override { m_context = value; }
    BSTR get_Tag() override;
    void put_Tag(const char16_t* value) override { m_tag = Text(value); }
    int32_t get_Asyn() override { return m_asyn; }
    void put_Asyn(int32_t value) override { m_asyn = value; }
    int32_t get_KeyValue(const char16_t* key, BSTR* value) override;
    void put_KeyValue(const char16_t* key, const char16_t* value) override;
    // Position n (from 0) gives the pair after n others and moves on; past the last pair it
    // answers 0 and sets the position back to 0.
    int32_t get_NextKey(int32_t* position, BSTR* key, BSTR* value) override;
    void clear_KeyValue() override { m_pairs.clear(); }

private:
    static std::u16string Text(const char16_t* value) { return value != nullptr ? value : u""; }

    std::u16string m_id;
    intptr_t m_context = 0;
    std::u16string m_tag;
    int32_t m_asyn = 0;
    std::map<std::u16string, std::u16string> m_pairs;
};

}  // namespace nimbo::host
