// A library for the module tests: an export of its own, and a use of the platform library, whose
// exports are then reachable through this library's dependencies but are not its own.
#include "nimbo/Bstr.h"
#include "nimbo/Export.h"

NIMBO_EXTERN_C NIMBO_API int NimboTestModuleAnswer() {
    return 42;
}

NIMBO_EXTERN_C NIMBO_API BSTR NimboTestModuleName() {
    return SysAllocString(u"test module");
}
