// The interface plumbing every listener of the plug-in's events needs, written once: QueryInterface
// answers the listener's event interface, IPVCDispatch and IPVCUnknown with the listener itself
// (one reference added), and nothing else; GetIDsOfNames names, without regard to case, the
// event methods of the listener's table, and only for its event interface; Invoke is not served.
// The listener keeps its own reference counting, its life and its events. For the plug-in and
// for hosts; used on the thread the listener's events arrive on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "DovezIduve3/Automation.h"
#include "nimbo/Strings.h"

namespace DovezIduve3 {

// An event method a listener implements, by the name GetIDsOfNames is asked for.
struct EventMethodName {
    std::u16string_view name;
    int32_t id;
};

template <class EventInterface>
class CEventListener : public EventInterface {
public:
    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override {
        if (object == nullptr) {
            return E_NOINTERFACE;
        }
        if (!Is(interfaceName, m_interfaceName) &&
            !Is(interfaceName, InterfaceName::kIPVCDispatch) &&
            !Is(interfaceName, InterfaceName::kIPVCUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<EventInterface*>(this);
        this->AddRef();
        return S_OK;
    }

    HRESULT GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                          int32_t* id) override {
        if (id == nullptr || methodName == nullptr || !Is(interfaceName, m_interfaceName)) {
            return E_FAIL;
        }
        for (const EventMethodName& method : m_methods) {
            if (nimbo::CompareNoCase(methodName, method.name) == 0) {
                *id = method.id;
                return S_OK;
            }
        }
        return E_FAIL;
    }

    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }

protected:
    // interfaceName is the event interface's full name; methods must outlive the listener.
    CEventListener(std::u16string_view interfaceName, std::span<const EventMethodName> methods)
        : m_interfaceName(interfaceName), m_methods(methods) {}
    ~CEventListener() = default;

private:
    // Interface names are compared exactly.
    static bool Is(const char16_t* text, std::u16string_view expected) {
        return text != nullptr && std::u16string_view(text) == expected;
    }

    std::u16string_view m_interfaceName;
    std::span<const EventMethodName> m_methods;
};

}  // namespace DovezIduve3
