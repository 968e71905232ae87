/*
 * Relays three login-manager events to the registered window objects; the interface's other events
 * answer S_OK and go nowhere. kHeard maps event names to method ids for the base listener. Add and
 * Remove keep each window at most once in m_windows, which Notify walks on a copy.
 */
#include "ui/windows/LoginEventsListener.h"

#include <algorithm>
#include <string_view>

#include "nimbo/Strings.h"

namespace X {

namespace {

using namespace DovezIduve3;
namespace LoginEvent = MethodId::LoginManagerEvent;

constexpr EventMethodName kHeard[] = {
    {u"OnLogin_End", LoginEvent::OnLogin_End},
    {u"OnEnrol_End", LoginEvent::OnEnrol_End},
    {u"OnCancelLogining", LoginEvent::OnCancelLogining},
};

}  // namespace

CLoginEventsListener::CLoginEventsListener()
    : CEventListener(InterfaceName::kILoginManagerEvent, kHeard) {}

void CLoginEventsListener::Add(ILoginFlow::IEvents* events) {
    // Duplicates are ignored, so a single Remove undoes any number of Adds.
    if (std::find(m_windows.begin(), m_windows.end(), events) == m_windows.end()) {
        m_windows.push_back(events);
    }
}

void CLoginEventsListener::Remove(ILoginFlow::IEvents* events) {
    std::erase(m_windows, events);
}

template <class Call>
void CLoginEventsListener::Notify(Call call) {
    // Walking a copy lets a callback add or remove windows. Each window is checked against the
    // live list first, so a removed one is not called, and windows added meanwhile wait for the
    // next event.
    const std::vector<ILoginFlow::IEvents*> windows = m_windows;
    for (ILoginFlow::IEvents* window : windows) {
        if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) {
            call(*window);
        }
    }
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
