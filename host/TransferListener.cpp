/*
 * Implements the network-manager event listener. The table gives the base class the method ids of
 * the four whole-file transfer events. Each of those four handlers funnels into Record, which
 * stores the event with its Tag and then notifies the observer. Begin events carry no value and
 * answer 0, while End events record the transfer result as their value.
 */
#include "TransferListener.h"

#include <string_view>

#include "nimbo/Bstr.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

using namespace DovezIduve3;
namespace Id = MethodId::NetworkManagerEvent;

constexpr EventMethodName kEventMethods[] = {
    {u"OnDownloadFile_Begin", Id::OnDownloadFile_Begin},
    {u"OnDownloadFile_End", Id::OnDownloadFile_End},
    {u"OnUploadFile_Begin", Id::OnUploadFile_Begin},
    {u"OnUploadFile_End", Id::OnUploadFile_End},
};

// A null answer pointer is accepted, and the call still succeeds.
HRESULT AnswerZero(int32_t* answer) {
    if (answer != nullptr) {
        *answer = 0;
    }
    return S_OK;
}

}  // namespace

TransferListener::TransferListener()
    : CEventListener(InterfaceName::kINetworkManagerEvent, kEventMethods) {}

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
        // The returned Tag is freed here whether or not it was null.
        SysFreeString(tag);
    }
    // The event is stored before the observer runs, so an observer that reads Events() already
    // finds this event at the end.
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
