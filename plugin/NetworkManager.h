// The network manager: the static automation object behind INetworkManager, which turns the
// host's transfer requests into tasks on the sync worker, and the events container of their
// events. Its interface methods are cross-thread stubs; everything else runs on the
// user-interface thread.
#pragma once

#include <cstdint>

#include "dispatch/EventsContainer.h"
#include "tasks/FileTransferParams.h"

class CBackgroundManager;
class CDataCacheInfo;

class CNetworkManager : public CEventsContainer<DovezIduve3::INetworkManager> {
public:
    // The requests of the transfer events: the method that started the task.
    enum Request : int32_t {
        kRequestDownloadFile = 2000,
        kRequestUploadFile = 2001,
        kRequestIncrementDownloadFile = 2002,
        kRequestIncrementUploadFile = 2003,
        kRequestDownloadHeadImage = 2004,
    };

    // application is what get_App hands out.
    CNetworkManager(ICallCarrier& carrier, DovezIduve3::IApplication& application,
                    CDataCacheInfo& cache, CBackgroundManager& background);

    void Init();
    void Exit();

    // INetworkManager stubs.
    DovezIduve3::IApplication* get_App() override;
    int32_t DownloadFile(const char16_t* localPath, int32_t fileType, const char16_t* moduleVersion,
                         int32_t mode, intptr_t tag,
                         DovezIduve3::IEventParamsInfo* params) override;
    int32_t UploadFile(const char16_t* localPath, int32_t fileType, const char16_t* moduleVersion,
                       int32_t mode, intptr_t tag, DovezIduve3::IEventParamsInfo* params) override;
    int32_t IncrementDownloadFile(const char16_t* localPath, const char16_t* categoryName,
                                  const char16_t* dataFolder, const char16_t* text4,
                                  const char16_t* text5, int32_t options, intptr_t tag,
                                  DovezIduve3::IEventParamsInfo* params) override;
    int32_t IncrementUploadFile(const char16_t* localPath, const char16_t* categoryName,
                                const char16_t* dataFolder, const char16_t* text4,
                                const char16_t* text6, int32_t options, intptr_t tag,
                                DovezIduve3::IEventParamsInfo* params) override;
    int32_t DownloadHeadImage(const char16_t* url, intptr_t tag,
                              DovezIduve3::IEventParamsInfo* params) override;

    // Delivers a transfer event to one listener; a task without parameters gives the listener
    // no parameters object.
    int ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) override;

    // The implementations, run on the user-interface thread. The whole-file transfers and the head
    // picture queue their task on the sync worker (a non-zero Asyn runs it inside the call); the
    // incremental transfers have no task yet and answer 0.
    DovezIduve3::IApplication* GetAppImpl();
    int32_t DownloadFileImpl(const char16_t* localPath, int32_t fileType,
                             const char16_t* moduleVersion, int32_t mode, intptr_t tag,
                             DovezIduve3::IEventParamsInfo* params);
    int32_t UploadFileImpl(const char16_t* localPath, int32_t fileType,
                           const char16_t* moduleVersion, int32_t mode, intptr_t tag,
                           DovezIduve3::IEventParamsInfo* params);
    int32_t IncrementDownloadFileImpl(const char16_t* localPath, const char16_t* categoryName,
                                      const char16_t* dataFolder, const char16_t* text4,
                                      const char16_t* text5, int32_t options, intptr_t tag,
                                      DovezIduve3::IEventParamsInfo* params);
    int32_t IncrementUploadFileImpl(const char16_t* localPath, const char16_t* categoryName,
                                    const char16_t* dataFolder, const char16_t* text4,
                                    const char16_t* text6, int32_t options, intptr_t tag,
                                    DovezIduve3::IEventParamsInfo* params);
    int32_t DownloadHeadImageImpl(const char16_t* url, intptr_t tag,
                                  DovezIduve3::IEventParamsInfo* params);

private:
    void DispatchMethod(const PluginCall& call) override;
    template <class Task>
    void QueueTransfer(int32_t request, FileTransferParams transfer,
                       DovezIduve3::IEventParamsInfo* params);

    DovezIduve3::IApplication& m_application;
    CDataCacheInfo& m_cache;
    CBackgroundManager& m_background;
};
