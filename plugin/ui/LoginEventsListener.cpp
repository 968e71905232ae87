/*
 * Relays the login manager's three events (login end, enrol end, cancelled login) to the windows
 * that registered for them. The listener is exposed through QueryInterface and GetIDsOfNames. Add
 * refuses duplicates and Remove erases the pointer, and both change the list that Notify reads.
 */
#include "ui/LoginEventsListener.h"

#include <algorithm>
#include <string_view>

#include "nimbo/Strings.h"

namespace X {

namespace {

using namespace DovezIduve3;
namespace LoginEvent = MethodId::LoginManagerEvent;

bool Same(const char16_t* text, std::u16string_view expected) {
    return text != nullptr && std::u16string_view(text) == expected;
}

}  // namespace

// A pointer that is already registered is not added again, so each window gets each event once.
void CLoginEventsListener::Add(ILoginFlow::IEvents* events) {
    if (std::find(m_windows.begin(), m_windows.end(), events) == m_windows.end()) {
        m_windows.push_back(events);
    }
}

void CLoginEventsListener::Remove(ILoginFlow::IEvents* events) {
    std::erase(m_windows, events);
}

// Notify walks a copy of the list and rechecks membership before each call. A window removed by an
// earlier callback is skipped, and one added during the walk waits for the next event.
template <class Call>
void CLoginEventsListener::Notify(Call call) {
    const std::vector<ILoginFlow::IEvents*> windows = m_windows;
    for (ILoginFlow::IEvents* window : windows) {
        if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) {
            call(*window);
        }
    }
}

// Only the login-event, dispatch and unknown names are accepted. Each gives the same pointer and
// takes a reference that the caller must release.
HRESULT CLoginEventsListener::QueryInterface(const char16_t* interfaceName, void** object) {
    if (object == nullptr) {
        return E_NOINTERFACE;
    }
    if (!Same(interfaceName, InterfaceName::kILoginManagerEvent) &&
        !Same(interfaceName, InterfaceName::kIPVCDispatch) &&
        !Same(interfaceName, InterfaceName::kIPVCUnknown)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<ILoginManagerEvent*>(this);
    AddRef();
    return S_OK;
}

HRESULT CLoginEventsListener::GetIDsOfNames(const char16_t* interfaceName,
                                            const char16_t* methodName, int32_t* id) {
    // Only names on the login-event interface resolve. A null id or method name fails without
    // writing.
    if (id == nullptr || methodName == nullptr ||
        !Same(interfaceName, InterfaceName::kILoginManagerEvent)) {
        return E_FAIL;
    }
    constexpr std::pair<std::u16string_view, int32_t> kHeard[] = {
        {u"OnLogin_End", LoginEvent::OnLogin_End},
        {u"OnEnrol_End", LoginEvent::OnEnrol_End},
        {u"OnCancelLogining", LoginEvent::OnCancelLogining},
    };
    for (const auto& [name, number] : kHeard) {
        // The match ignores case, so "onlogin_end" yields the OnLogin_End number.
        if (nimbo::CompareNoCase(methodName, name) == 0) {
            *id = number;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CLoginEventsListener::OnLogin_End(intptr_t result, IEventParamsInfo*) {
    Notify([result](ILoginFlow::IEvents& window) { window.OnLoginEnd(result); });
    return S_OK;
}

HRESULT CLoginEventsListener::OnEnrol_End(intptr_t result, IEventParamsInfo*) {
    Notify([result](ILoginFlow::IEvents& window) { window.OnEnrolEnd(result); });
    return S_OK;
}

HRESULT CLoginEventsListener::OnCancelLogining(IEventParamsInfo*) {
    Notify([](ILoginFlow::IEvents& window) { window.OnCancelLogining(); });
    return S_OK;
}

}  // namespace X
