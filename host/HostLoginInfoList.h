// The host's list of login records, handed to IApplication::LoadLoginInfos and SaveLoginInfos.
// It keeps one reference on every item it holds and gives them back when it is cleared or
// destroyed. The host owns the list itself, so AddRef and Release only count. One thread at a
// time.
#pragma once

#include <vector>

#include "DovezIduve3/Automation.h"

namespace nimbo::host {

class HostLoginInfoList final : public DovezIduve3::ILoginInfoCollection {
public:
    HostLoginInfoList() = default;
    ~HostLoginInfoList();
    HostLoginInfoList(const HostLoginInfoList&) = delete;
    HostLoginInfoList& operator=(const HostLoginInfoList&) = delete;

    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override;
    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override { return m_references > 0 ? --m_references : 0; }
    void Destroy(int32_t) override {}
    HRESULT GetIDsOfNames(const char16_t*, const char16_t*, int32_t*) override { return E_FAIL; }
    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }

    HRESULT Add(DovezIduve3::IPVCUnknown* item) override;
    HRESULT GetCount(int32_t* count) override;
    HRESULT Remove(int32_t index) override;
    HRESULT Clear() override;
    HRESULT GetItem(int32_t index, DovezIduve3::IPVCUnknown** item, int32_t* flags) override;

    // The item's ILoginInfo, without an added reference; null when it has none.
    DovezIduve3::ILoginInfo* LoginInfoAt(size_t index) const;
    size_t Size() const { return m_items.size(); }

private:
    int32_t m_references = 0;
    std::vector<DovezIduve3::IPVCUnknown*> m_items;
};

}  // namespace nimbo::host
