// The method names of one automation interface with their numbers, as GetIDsOfNames answers them:
// the interface name must match exactly, the method name matches without regard to case, and the
// first entry in table order wins. Immutable; usable from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "nimbo/WinTypes.h"

struct MethodName {
    const char16_t* name;
    int32_t id;
};

class CMethodTable {
public:
    constexpr CMethodTable(const char16_t* interfaceName, std::span<const MethodName> methods)
        : m_interfaceName(interfaceName), m_methods(methods) {}

    const char16_t* InterfaceName() const { return m_interfaceName; }
    std::span<const MethodName> Methods() const { return m_methods; }

    // The GetIDsOfNames rule: S_OK with *id set, or E_FAIL with *id untouched.
    HRESULT Lookup(const char16_t* interfaceName, const char16_t* methodName, int32_t* id) const;
    // The number of the first entry named methodName (any case); false when there is none.
    bool FindId(const char16_t* methodName, int32_t* id) const;
    // The name of the first entry numbered id; null when there is none.
    const char16_t* FindName(int32_t id) const;
    // Whether name is exactly this table's interface name.
    bool IsInterface(const char16_t* name) const;

private:
    const char16_t* m_interfaceName;
    std::span<const MethodName> m_methods;
};
