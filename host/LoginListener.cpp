/*
 * Records the login manager's events in arrival order. Each handler passes the event's name, and
 * for End and key-update events its result, to Record. Record stamps the thread, appends the event
 * and then calls the observer. Begin handlers also write 0 into the answer when one is given.
 */
#include "LoginListener.h"

#include <string_view>

#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::host {

namespace {

using namespace DovezIduve3;
namespace Event = MethodId::LoginManagerEvent;

constexpr EventMethodName kEventMethods[] = {
    {u"OnLogin_End", Event::OnLogin_End},
    {u"OnLogout_Begin", Event::OnLogout_Begin},
    {u"OnLogout_End", Event::OnLogout_End},
    {u"OnEnrol_End", Event::OnEnrol_End},
    {u"OnDownloadKey_Begin", Event::OnDownloadKey_Begin},
    {u"OnDownloadKey_End", Event::OnDownloadKey_End},
    {u"OnDownloadKey_Process", Event::OnDownloadKey_Process},
    {u"OnUpdateKey", Event::OnUpdateKey},
    {u"OnCancelLogining", Event::OnCancelLogining},
};

}  // namespace

LoginListener::LoginListener()
    : CEventListener(InterfaceName::kILoginManagerEvent, kEventMethods) {}

// Searches from the newest event, so a repeated event gives its latest value. An event heard
// without a value gives 0, which keeps it apart from an event never heard, which gives empty.
std::optional<intptr_t> LoginListener::LastValue(const std::string& name) const {
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        if (it->name == name) {
            return it->value.value_or(0);
        }
    }
    return std::nullopt;
}

HRESULT LoginListener::Record(const char* name, std::optional<intptr_t> value) {
    ListenedEvent event;
    event.name = name;
    event.value = value;
    event.threadId = GetCurrentThreadId();
    event.onUiThread = true;
    m_events.push_back(event);
    // The observer runs after the append, so Events() already includes this event while the
    // observer is called.
    if (m_observer) {
        m_observer(event);
    }
    return S_OK;
}

HRESULT LoginListener::OnLogin_End(intptr_t result, IEventParamsInfo*) {
    return Record("OnLogin_End", result);
}
HRESULT LoginListener::OnLogout_Begin(IEventParamsInfo*, int32_t* answer) {
    // A null answer pointer is tolerated; the event is recorded either way.
    if (answer != nullptr) {
        *answer = 0;
    }
    return Record("OnLogout_Begin", std::nullopt);
}
HRESULT LoginListener::OnLogout_End(intptr_t result, IEventParamsInfo*) {
    return Record("OnLogout_End", result);
}
HRESULT LoginListener::OnEnrol_End(intptr_t result, IEventParamsInfo*) {
    return Record("OnEnrol_End", result);
}
HRESULT LoginListener::OnDownloadKey_Begin(IEventParamsInfo*, int32_t* answer) {
    if (answer != nullptr) {
        *answer = 0;
    }
    return Record("OnDownloadKey_Begin", std::nullopt);
}
HRESULT LoginListener::OnDownloadKey_End(intptr_t result, IEventParamsInfo*) {
    return Record("OnDownloadKey_End", result);
}
HRESULT LoginListener::OnDownloadKey_Process(IEventParamsInfo*) {
    return Record("OnDownloadKey_Process", std::nullopt);
}
HRESULT LoginListener::OnUpdateKey(intptr_t result, IEventParamsInfo*) {
    return Record("OnUpdateKey", result);
}
HRESULT LoginListener::OnCancelLogining(IEventParamsInfo*) {
    return Record("OnCancelLogining", std::nullopt);
}

}  // namespace nimbo::host
