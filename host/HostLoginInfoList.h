// The host's list of login records, handed to IApplication::LoadLoginInfos and SaveLoginInfos.
// It keeps one reference on every item it holds and gives them back when it is cleared or
// destroyed. The host owns the list itself, so AddRef and Release only count. One thread at a
// time.
#pragma once

#include <vector>

#include "HostObject.h"

namespace nimbo::host {

class HostLoginInfoList final : public HostObject<DovezIduve3::ILoginInfoCollection> {
public:
    HostLoginInfoList() : HostObject(nullptr) {}
    ~HostLoginInfoList();
    HostLoginInfoList(const HostLoginInfoList&) = delete;
    HostLoginInfoList& operator=(const HostLoginInfoList&) = delete;

    HRESULT Add(DovezIduve3::IPVCUnknown* item) override;
    HRESULT GetCount(int32_t* count) override;
    HRESULT Remove(int32_t index) override;
    HRESULT Clear() override;
    HRESULT GetItem(int32_t index, DovezIduve3::IPVCUnknown** item, int32_t* flags) override;

    // The item's ILoginInfo, without an added reference; null when it has none.
    DovezIduve3::ILoginInfo* LoginInfoAt(size_t index) const;
    size_t Size() const { return m_items.size(); }

private:
    std::vector<DovezIduve3::IPVCUnknown*> m_items;
};

}  // namespace nimbo::host
