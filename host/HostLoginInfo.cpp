/*
 * Each getter gets a fresh BSTR copy of its field from here, with the length taken from the string
 * rather than from a terminator.
 */
#include "HostLoginInfo.h"

namespace nimbo::host {

using namespace DovezIduve3;

BSTR HostLoginInfo::Text(const std::u16string& value) {
    return SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
}

}  // namespace nimbo::host
