// The stand-in login module's exports: the entry point the plug-in uses, and doors for tests.
#include "DovezIduve3/OrbLoginModule.h"
#include "OrbLoginModule.h"
#include "nimbo/Export.h"

NIMBO_EXTERN_C NIMBO_API HRESULT LoginGetModuleW(void** module) {
    if (module == nullptr) {
        return E_FAIL;
    }
    *module = static_cast<DovezIduve3::IOrbLoginModule*>(&COrbLoginModule::Instance());
    return S_OK;
}

// The calls the module received since the last reset, joined by ","; a BSTR the caller frees.
NIMBO_EXTERN_C NIMBO_API BSTR OrbLoginCalls() {
    return SysAllocString(COrbLoginModule::Instance().Calls().c_str());
}

NIMBO_EXTERN_C NIMBO_API void OrbLoginResetCalls() {
    COrbLoginModule::Instance().ResetCalls();
}

// Makes Initialize fail (non-zero) or succeed again (0).
NIMBO_EXTERN_C NIMBO_API void OrbLoginFailInitialize(int32_t fail) {
    COrbLoginModule::Instance().SetFailInitialize(fail != 0);
}

// Posts a notice (4097 with the login record, or 4098) to the window the module was given.
NIMBO_EXTERN_C NIMBO_API BOOL OrbLoginPostNotice(UINT message, void* loginTaskRecord) {
    return COrbLoginModule::Instance().PostNotice(message, loginTaskRecord);
}

NIMBO_EXTERN_C NIMBO_API void OrbLoginSetHeadPicture(const char16_t* path) {
    COrbLoginModule::Instance().SetHeadPicturePath(path != nullptr ? path : u"");
}
