// The base of every events container of the plug-in (the application, the background manager,
// the login, network and main-window managers): a static automation object of Interface whose
// listener methods are cross-thread stubs, with the dispatcher that runs carried calls on the
// user-interface thread, the container's listener map and the raising of events (FireEvent).
//
// Listeners, the dispatcher, FireEvent and ProcessEvent run on the user-interface thread only;
// the stubs may be called from any thread.
#pragma once

#include <cstdint>

#include "AutomationTables.h"
#include "DovezIduve3/Automation.h"
#include "ListenerMap.h"
#include "PVCObject.h"
#include "PluginCall.h"
#include "TaskInfo.h"

class CPluginApplication;

template <class Interface>
class CEventsContainer : public CPVCObject<Interface> {
public:
    using Listener = DovezIduve3::IPVCUnknown;

    // IEventsContainer: 0 when the call ran (AddListener, RemoveListener); 1 when registered.
    int32_t AddListener(Listener* listener, HMODULE module) override {
        return CallForStatus(DovezIduve3::MethodId::EventsContainer::AddListener, listener, module);
    }
    int32_t RemoveListener(Listener* listener) override {
        return CallForStatus(DovezIduve3::MethodId::EventsContainer::RemoveListener, listener);
    }
    int32_t FindListener(Listener* listener) override {
        return CallForResult(DovezIduve3::MethodId::EventsContainer::FindListener, listener);
    }

    // The dispatcher: runs a carried call meant for this object; ignores a null record, a record
    // for another object and a method number it does not know.
    void DispatchCall(const PluginCall* call) {
        namespace Id = DovezIduve3::MethodId::EventsContainer;
        if (call == nullptr || call->target != CallTarget()) {
            return;
        }
        switch (call->method) {
            case Id::AddListener:
                RunPluginCall<&CEventsContainer::AddListenerImpl>(this, *call);
                break;
            case Id::RemoveListener:
                RunPluginCall<&CEventsContainer::RemoveListenerImpl>(this, *call);
                break;
            case Id::FindListener:
                RunPluginCall<&CEventsContainer::FindListenerImpl>(this, *call);
                break;
            default:
                DispatchMethod(*call);
                break;
        }
    }

    // Raises the event of task: first to the listeners of the second map (their answers do not
    // count), then to the task's own listener if it names one (unchecked), else to this
    // container's listeners in pointer order, skipping those whose module check fails and
    // stopping with 1 at the first whose delivery answers non-zero.
    int FireEvent(TASKINFO* task, intptr_t value) {
        if (task == nullptr) {
            return 0;
        }
        const auto deliver = [&](Listener* listener, HMODULE module) {
            return CListenerMap::ModuleMatches(listener, module) &&
                   ProcessEvent(listener, task, value) != 0;
        };
        if (m_secondListeners != nullptr) {
            m_secondListeners->VisitInOrder(deliver);
        }
        if (task->listener != 0) {
            return ProcessEvent(reinterpret_cast<Listener*>(task->listener), task, value);
        }
        return m_listeners.VisitInOrder(deliver) ? 1 : 0;
    }

    // Delivers task's event to one listener; a non-zero answer ends the delivery.
    virtual int ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) = 0;

    // The background manager's listeners, who hear every event of this container; null removes.
    void SetSecondListenerMap(CListenerMap* listeners) { m_secondListeners = listeners; }
    CListenerMap& Listeners() { return m_listeners; }

    // The listener methods as they run on the user-interface thread.
    void AddListenerImpl(Listener* listener, HMODULE module) {
        if (listener == nullptr) {
            return;
        }
        m_listeners.Add(listener, module);
        OnListenerAdded(listener);
    }
    void RemoveListenerImpl(Listener* listener) { m_listeners.Remove(listener); }
    int32_t FindListenerImpl(Listener* listener) { return m_listeners.Contains(listener) ? 1 : 0; }

protected:
    CEventsContainer(const CMethodTable& table, CPluginApplication* app)
        : CPVCObject<Interface>(table, CPVCObjectCore::kStatic | CPVCObjectCore::kEventsContainer),
          m_app(app) {}
    ~CEventsContainer() override = default;

    // Runs the calls of the object's own interface; unknown numbers are left alone.
    virtual void DispatchMethod(const PluginCall& call) { (void)call; }
    // Called after AddListener stored the listener, or found it stored.
    virtual void OnListenerAdded(Listener* listener) { (void)listener; }

    // Stub bodies: a method with a result, and one whose answer is the status of the call.
    template <class... Args>
    int32_t CallForResult(int32_t method, Args... args) {
        return static_cast<int32_t>(
            CallOnUiThread(m_app, CallTarget(), method, StubAnswer::kResult, args...));
    }
    template <class Result, class... Args>
    Result CallForPointer(int32_t method, Args... args) {
        return FromCallValue<Result>(
            CallOnUiThread(m_app, CallTarget(), method, StubAnswer::kResult, args...));
    }
    template <class... Args>
    int32_t CallForStatus(int32_t method, Args... args) {
        return static_cast<int32_t>(
            CallOnUiThread(m_app, CallTarget(), method, StubAnswer::kStatus, args...));
    }

    CPluginApplication* App() const { return m_app; }

private:
    // The identity of this object in a call record.
    const void* CallTarget() const { return static_cast<const Interface*>(this); }

    CPluginApplication* m_app;
    CListenerMap m_listeners;
    CListenerMap* m_secondListeners = nullptr;
};
