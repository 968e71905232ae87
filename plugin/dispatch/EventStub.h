// The plug-in's side of a listener's event interface: before it calls an event method it asks
// the listener's GetIDsOfNames for the interface and method names (as BSTRs made for the call)
// and calls nothing when the number it gets is 0, so a listener implements only the events it
// names. Used on the user-interface thread, for the length of one delivery.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "DovezIduve3/Automation.h"
#include "automation/AutomationTables.h"
#include "nimbo/Bstr.h"

template <class Listener>
struct EventTableOf;
template <>
struct EventTableOf<DovezIduve3::IApplicationEvent> {
    static const CMethodTable& Get() { return kApplicationEventTable; }
};
template <>
struct EventTableOf<DovezIduve3::ILoginManagerEvent> {
    static const CMethodTable& Get() { return kLoginManagerEventTable; }
};
template <>
struct EventTableOf<DovezIduve3::INetworkManagerEvent> {
    static const CMethodTable& Get() { return kNetworkManagerEventTable; }
};
template <>
struct EventTableOf<DovezIduve3::IMainWndManagerEvent> {
    static const CMethodTable& Get() { return kMainWndManagerEventTable; }
};

template <class Listener>
class CEventStub {
public:
    explicit CEventStub(Listener* listener) : m_listener(listener) {}

    // Calls method, the event numbered eventId, with args when the listener implements it;
    // returns what the method returned, or 0 when it was not called.
    template <class... Params, class... Args>
    HRESULT Fire(int32_t eventId, HRESULT (Listener::*method)(Params...), Args&&... args) const {
        if (!Implements(eventId)) {
            return 0;
        }
        return (m_listener->*method)(std::forward<Args>(args)...);
    }

    // Whether the listener gives the event a non-zero number; what GetIDsOfNames returns does
    // not count.
    bool Implements(int32_t eventId) const {
        const CMethodTable& table = EventTableOf<Listener>::Get();
        const char16_t* methodName = table.FindName(eventId);
        if (methodName == nullptr) {
            return false;
        }
        const nimbo::UniqueBstr interfaceText(SysAllocString(table.InterfaceName()));
        const nimbo::UniqueBstr methodText(SysAllocString(methodName));
        int32_t id = 0;
        m_listener->GetIDsOfNames(interfaceText.get(), methodText.get(), &id);
        return id != 0;
    }

private:
    Listener* m_listener;
};

using CApplicationEventStub = CEventStub<DovezIduve3::IApplicationEvent>;
using CLoginManagerEventStub = CEventStub<DovezIduve3::ILoginManagerEvent>;
using CNetworkManagerEventStub = CEventStub<DovezIduve3::INetworkManagerEvent>;
using CMainWndManagerEventStub = CEventStub<DovezIduve3::IMainWndManagerEvent>;
