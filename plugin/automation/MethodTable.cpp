/*
 * Answers GetIDsOfNames-style lookups over a fixed list of method names and numbers, and maps
 * numbers back to names. The interface name is matched exactly, method names without regard to
 * case, and both searches scan in table order.
 */
#include "automation/MethodTable.h"

#include <string_view>

#include "nimbo/Strings.h"

HRESULT CMethodTable::Lookup(const char16_t* interfaceName, const char16_t* methodName,
                             int32_t* id) const {
    // A null id pointer fails before anything is looked up, so *id is never written through it.
    if (id == nullptr || !IsInterface(interfaceName)) {
        return E_FAIL;
    }
    return FindId(methodName, id) ? S_OK : E_FAIL;
}

bool CMethodTable::FindId(const char16_t* methodName, int32_t* id) const {
    if (methodName == nullptr) {
        return false;
    }
    for (const MethodName& method : m_methods) {
        // Case-insensitive, and returns on the first hit, so of two entries spelled alike the
        // earlier one wins.
        if (nimbo::CompareNoCase(method.name, methodName) == 0) {
            *id = method.id;
            return true;
        }
    }
    return false;
}

const char16_t* CMethodTable::FindName(int32_t id) const {
    for (const MethodName& method : m_methods) {
        if (method.id == id) {
            return method.name;
        }
    }
    return nullptr;
}

bool CMethodTable::IsInterface(const char16_t* name) const {
    // Compares the whole text with case mattering; a null name never matches.
    return name != nullptr && std::u16string_view(name) == m_interfaceName;
}
