// The base of every events container of the plug-in (the application, the background manager,
// the login, network and main-window managers): a static automation object of Interface whose
// listener methods are cross-thread stubs, with the dispatcher that runs carried calls on the
// user-interface thread, and the listeners and events of CEventSource.
//
// Listeners, the dispatcher, FireEvent and ProcessEvent run on the user-interface thread only;
// the stubs may be called from any thread.
#pragma once

#include <cstdint>

#include "DovezIduve3/Automation.h"
#include "automation/AutomationTables.h"
#include "automation/PVCObject.h"
#include "dispatch/EventSource.h"
#include "dispatch/PluginCall.h"

template <class Interface>
class CEventsContainer : public CPVCObject<Interface>, public CEventSource {
public:
    using Listener = CEventSource::Listener;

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

    // The listener methods as they run on the user-interface thread.
    void AddListenerImpl(Listener* listener, HMODULE module) {
        if (listener == nullptr) {
            return;
        }
        Listeners().Add(listener, module);
        OnListenerAdded(listener);
    }
    void RemoveListenerImpl(Listener* listener) { Listeners().Remove(listener); }
    int32_t FindListenerImpl(Listener* listener) { return Listeners().Contains(listener) ? 1 : 0; }

protected:
    CEventsContainer(const CMethodTable& table, ICallCarrier& carrier)
        : CPVCObject<Interface>(table, CPVCObjectCore::kStatic | CPVCObjectCore::kEventsContainer),
          m_carrier(&carrier) {}
    ~CEventsContainer() override = default;

    // Runs the calls of the object's own interface; unknown numbers are left alone.
    virtual void DispatchMethod(const PluginCall& call) { (void)call; }
    // Called after AddListener stored the listener, or found it stored.
    virtual void OnListenerAdded(Listener* listener) { (void)listener; }

    // Stub bodies: a method with a result, and one whose answer is the status of the call.
    template <class... Args>
    int32_t CallForResult(int32_t method, Args... args) {
        return static_cast<int32_t>(
            CallOnUiThread(m_carrier, CallTarget(), method, StubAnswer::kResult, args...));
    }
    template <class Result, class... Args>
    Result CallForPointer(int32_t method, Args... args) {
        return FromCallValue<Result>(
            CallOnUiThread(m_carrier, CallTarget(), method, StubAnswer::kResult, args...));
    }
    template <class... Args>
    int32_t CallForStatus(int32_t method, Args... args) {
        return static_cast<int32_t>(
            CallOnUiThread(m_carrier, CallTarget(), method, StubAnswer::kStatus, args...));
    }

private:
    // The identity of this object in a call record.
    const void* CallTarget() const { return static_cast<const Interface*>(this); }

    ICallCarrier* m_carrier;
};
