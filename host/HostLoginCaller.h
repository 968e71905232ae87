// The caller object the host hands to ILoginManager::LoginByManual and EnrolByManual: it carries
// the account that the login window puts into its account box. The host owns it, so AddRef and
// Release only count. One thread at a time.
#pragma once

#include <string>

#include "HostObject.h"

namespace nimbo::host {

class HostLoginCaller final : public HostObject<DovezIduve3::ILoginCaller> {
public:
    explicit HostLoginCaller(std::u16string text = {})
        : HostObject(nullptr), m_text(std::move(text)) {}
    HostLoginCaller(const HostLoginCaller&) = delete;
    HostLoginCaller& operator=(const HostLoginCaller&) = delete;

    void put_Text(const char16_t* text) override { m_text = text != nullptr ? text : u""; }
    BSTR get_Text() override {
        return SysAllocStringLen(m_text.data(), static_cast<UINT>(m_text.size()));
    }

private:
    std::u16string m_text;
};

}  // namespace nimbo::host
