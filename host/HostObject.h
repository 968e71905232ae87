// Slots 0 to 5 of the host's own objects of the automation model (login information, event
// parameters, a list of login records, the manual windows' caller): QueryInterface answers the
// object's own interface name, when it has one, and those of IPVCDispatch and IPVCUnknown with
// the object itself; the host owns the object, so AddRef and Release only count; calls by name or
// number are not supported. One thread at a time.
#pragma once

#include <string_view>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/AutomationIds.h"

namespace nimbo::host {

template <class Interface>
class HostObject : public Interface {
public:
    // ownName: the full interface name answered besides the base ones; null for none.
    explicit HostObject(const char16_t* ownName) : m_ownName(ownName) {}
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override {
        if (object == nullptr) {
            return E_NOINTERFACE;
        }
        const std::u16string_view name = interfaceName != nullptr ? interfaceName : u"";
        if (name != DovezIduve3::InterfaceName::kIPVCDispatch &&
            name != DovezIduve3::InterfaceName::kIPVCUnknown &&
            (m_ownName == nullptr || name != m_ownName)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override { return m_references > 0 ? --m_references : 0; }
    void Destroy(int32_t) override {}
    HRESULT GetIDsOfNames(const char16_t*, const char16_t*, int32_t*) override { return E_FAIL; }
    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }

private:
    const char16_t* m_ownName;
    int32_t m_references = 0;
};

}  // namespace nimbo::host
