// The sync configuration's listener of the login manager: registered once, it hears every login
// manager event and leaves each as it found it (every method returns 0 and answers nothing). A
// static object of the sync environment; called on the user-interface thread.
#pragma once

#include "DovezIduve3/Automation.h"
#include "automation/PVCObject.h"

class CSyncLoginListener : public CPVCObject<DovezIduve3::ILoginManagerEvent> {
public:
    using IEventParamsInfo = DovezIduve3::IEventParamsInfo;

    CSyncLoginListener();

    HRESULT OnLogin_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnLogout_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnLogout_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnEnrol_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnDownloadKey_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnDownloadKey_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnDownloadKey_Process(IEventParamsInfo*) override { return S_OK; }
    HRESULT OnUpdateKey(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnCancelLogining(IEventParamsInfo*) override { return S_OK; }
};
