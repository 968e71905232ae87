#include "HostLoginInfo.h"

#include <string_view>

namespace nimbo::host {

using namespace DovezIduve3;

HRESULT HostLoginInfo::QueryInterface(const char16_t* interfaceName, void** object) {
    if (object == nullptr) {
        return E_NOINTERFACE;
    }
    const std::u16string_view name = interfaceName != nullptr ? interfaceName : u"";
    if (name != InterfaceName::kILoginInfo && name != InterfaceName::kIPVCDispatch &&
        name != InterfaceName::kIPVCUnknown) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<ILoginInfo*>(this);
    AddRef();
    return S_OK;
}

BSTR HostLoginInfo::Text(const std::u16string& value) {
    return SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
}

}  // namespace nimbo::host
