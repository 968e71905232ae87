// Slots 0 to 5 of a test's stand-in automation object: it answers no interface, counts no
// references (the test owns it) and supports no calls by name. The stand-in adds its own methods.
#pragma once

#include "DovezIduve3/Automation.h"

namespace nimbo::test {

template <class Interface>
class InertObject : public Interface {
public:
    HRESULT QueryInterface(const char16_t*, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void Destroy(int32_t) override {}
    HRESULT GetIDsOfNames(const char16_t*, const char16_t*, int32_t*) override { return E_FAIL; }
    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }
};

}  // namespace nimbo::test
