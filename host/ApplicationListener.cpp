/*
 * Implements the application-event listener. Each event method funnels into Record, which builds a
 * ListenedEvent, appends it under the mutex and then calls the observer outside the lock. The name
 * table lets the base class map method names to ids. The reference count never drops below zero,
 * and nothing here ever frees the object.
 */
#include "ApplicationListener.h"

#include <memory>
#include <string_view>

#include "nimbo/Bstr.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::host {

namespace {

using namespace DovezIduve3;

// Each entry ties an event name to its method id; the base class receives the whole table at
// construction.
constexpr EventMethodName kEventMethods[] = {
    {u"OnInit_Begin", MethodId::ApplicationEvent::OnInit_Begin},
    {u"OnInit_End", MethodId::ApplicationEvent::OnInit_End},
    {u"OnExit_Begin", MethodId::ApplicationEvent::OnExit_Begin},
    {u"OnExit_End", MethodId::ApplicationEvent::OnExit_End},
    {u"OnServerStateInfo_Changed", MethodId::ApplicationEvent::OnServerStateInfo_Changed},
    {u"OnFileSyncInfo_Changed", MethodId::ApplicationEvent::OnFileSyncInfo_Changed},
};

// owned frees the BSTR when it goes out of scope; a null BSTR gives an empty string.
std::string TextOf(BSTR text) {
    nimbo::UniqueBstr owned(text);
    return owned ? WideToUtf8(std::u16string_view(owned.get(), SysStringLen(owned.get()))) : "";
}

}  // namespace

ApplicationListener::ApplicationListener()
    : CEventListener(InterfaceName::kIApplicationEvent, kEventMethods),
      m_uiThread(GetCurrentThreadId()) {}

void ApplicationListener::Reset(DWORD uiThread, Observer observer) {
    std::lock_guard lock(m_mutex);
    m_uiThread = uiThread;
    m_observer = std::move(observer);
    // This runs under the same lock Record takes, so a Reset never interleaves with an event being
    // recorded.
    m_events.clear();
}

std::vector<ListenedEvent> ApplicationListener::Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

HMODULE ApplicationListener::Module() {
    return GetModuleHandleFromAddress(reinterpret_cast<const void*>(&ApplicationListener::Module));
}

int32_t ApplicationListener::AddRef() {
    return ++m_references;
}

int32_t ApplicationListener::Release() {
    // The count is lowered by compare-exchange and never goes below zero: at 2 it becomes 1 and 1
    // is returned, while at 0 it stays 0 and 0 is returned. A failed exchange reloads count, and
    // the loop retries with the fresh value.
    int32_t count = m_references.load();
    while (count > 0 && !m_references.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
}

// The host owns the listener; the plug-in's releases never end its life.
void ApplicationListener::Destroy(int32_t) {}

HRESULT ApplicationListener::OnInit_Begin(IEventParamsInfo* params, int32_t* answer) {
    return RecordBegin("OnInit_Begin", params, answer);
}

HRESULT ApplicationListener::OnInit_End(intptr_t result, IEventParamsInfo* params) {
    return Record("OnInit_End", result, params);
}

HRESULT ApplicationListener::OnExit_Begin(IEventParamsInfo* params, int32_t* answer) {
    return RecordBegin("OnExit_Begin", params, answer);
}

HRESULT ApplicationListener::OnExit_End(intptr_t result, IEventParamsInfo* params) {
    return Record("OnExit_End", result, params);
}

HRESULT ApplicationListener::OnServerStateInfo_Changed(IEventParamsInfo* params) {
    return Record("OnServerStateInfo_Changed", std::nullopt, params);
}

HRESULT ApplicationListener::OnFileSyncInfo_Changed(intptr_t data, IEventParamsInfo* params) {
    return Record("OnFileSyncInfo_Changed", data, params);
}

HRESULT ApplicationListener::RecordBegin(const char* name, IEventParamsInfo* params,
                                         int32_t* answer) {
    // Begin events always answer 0, and a null answer pointer is accepted.
    if (answer != nullptr) {
        *answer = 0;
    }
    return Record(name, std::nullopt, params);
}

HRESULT ApplicationListener::Record(const char* name, std::optional<intptr_t> value,
                                    IEventParamsInfo* params) {
    ListenedEvent event;
    event.name = name;
    event.value = value;
    if (params != nullptr) {
        event.hasParams = true;
        event.paramsId = TextOf(params->get_ID());
        event.paramsContext = params->get_Context();
    }
    event.threadId = GetCurrentThreadId();
    // The observer is copied under the lock and called only after the lock is released. An
    // observer that calls Events or Reset therefore does not block on the non-recursive mutex.
    Observer observer;
    {
        std::lock_guard lock(m_mutex);
        // m_uiThread is read under the lock because Reset may change it from another thread.
        event.onUiThread = event.threadId == m_uiThread;
        m_events.push_back(event);
        observer = m_observer;
    }
    if (observer) {
        observer(event);
    }
    return S_OK;
}

}  // namespace nimbo::host
