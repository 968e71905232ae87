// The sync configuration's listener of the network manager: registered once, it hears every
// transfer event and leaves each as it found it (every method returns 0 and answers nothing). A
// static object of the sync environment; called on the user-interface thread.
#pragma once

#include "DovezIduve3/Automation.h"
#include "automation/PVCObject.h"

class CSyncNetworkListener : public CPVCObject<DovezIduve3::INetworkManagerEvent> {
public:
    using IEventParamsInfo = DovezIduve3::IEventParamsInfo;

    CSyncNetworkListener();

    HRESULT OnDownloadFile_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnDownloadFile_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnDownloadFile_Process(IEventParamsInfo*) override { return S_OK; }
    HRESULT OnUploadFile_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnUploadFile_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnUploadFile_Process(IEventParamsInfo*) override { return S_OK; }
    HRESULT OnIncrementDownloadFile_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnIncrementDownloadFile_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnIncrementDownloadFile_Process(IEventParamsInfo*) override { return S_OK; }
    HRESULT OnIncrementUploadFile_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnIncrementUploadFile_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnIncrementUploadFile_Process(IEventParamsInfo*) override { return S_OK; }
    HRESULT OnDownloadHeadImage_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnDownloadHeadImage_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnDownloadHeadImage_Process(IEventParamsInfo*) override { return S_OK; }
};
