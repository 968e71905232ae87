#include "TransferListener.h"

#include <string_view>

#include "nimbo/Bstr.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

using namespace DovezIduve3;
namespace Id = MethodId::NetworkManagerEvent;

struct EventMethod {
    std::u16string_view name;
    int32_t id;
};

constexpr EventMethod kEventMethods[] = {
    {u"OnDownloadFile_Begin", Id::OnDownloadFile_Begin},
    {u"OnDownloadFile_End", Id::OnDownloadFile_End},
    {u"OnUploadFile_Begin", Id::OnUploadFile_Begin},
    {u"OnUploadFile_End", Id::OnUploadFile_End},
};

bool Same(const char16_t* text, std::u16string_view expected) {
    return text != nullptr && std::u16string_view(text) == expected;
}

HRESULT AnswerZero(int32_t* answer) {
    if (answer != nullptr) {
        *answer = 0;
    }
    return S_OK;
}

}  // namespace

HRESULT TransferListener::QueryInterface(const char16_t* interfaceName, void** object) {
    if (object == nullptr) {
        return E_NOINTERFACE;
    }
    if (!Same(interfaceName, InterfaceName::kINetworkManagerEvent) &&
        !Same(interfaceName, InterfaceName::kIPVCDispatch) &&
        !Same(interfaceName, InterfaceName::kIPVCUnknown)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<INetworkManagerEvent*>(this);
    AddRef();
    return S_OK;
}

HRESULT TransferListener::GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                                        int32_t* id) {
    if (id == nullptr || methodName == nullptr ||
        !Same(interfaceName, InterfaceName::kINetworkManagerEvent)) {
        return E_FAIL;
    }
    for (const EventMethod& method : kEventMethods) {
        if (CompareNoCase(methodName, method.name) == 0) {
            *id = method.id;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT TransferListener::Record(const char* name, std::optional<intptr_t> value,
                                 IEventParamsInfo* params) {
    Event event;
    event.name = name;
    event.value = value;
    if (params != nullptr) {
        BSTR tag = params->get_Tag();
        if (tag != nullptr) {
            event.tag.assign(tag, SysStringLen(tag));
        }
        SysFreeString(tag);
    }
    m_events.push_back(event);
    if (m_observer) {
        m_observer(event);
    }
    return S_OK;
}

HRESULT TransferListener::OnDownloadFile_Begin(IEventParamsInfo* params, int32_t* answer) {
    Record("OnDownloadFile_Begin", std::nullopt, params);
    return AnswerZero(answer);
}
HRESULT TransferListener::OnDownloadFile_End(intptr_t result, IEventParamsInfo* params) {
    return Record("OnDownloadFile_End", result, params);
}
HRESULT TransferListener::OnUploadFile_Begin(IEventParamsInfo* params, int32_t* answer) {
    Record("OnUploadFile_Begin", std::nullopt, params);
    return AnswerZero(answer);
}
HRESULT TransferListener::OnUploadFile_End(intptr_t result, IEventParamsInfo* params) {
    return Record("OnUploadFile_End", result, params);
}

}  // namespace nimbo::host
