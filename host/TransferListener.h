// The host's listener of the network manager's events, built on the public headers alone as a
// browser's would be: it answers "DAZUDIZIDO3VUR.INetworkManagerEvent", names the whole-file
// transfer events for GetIDsOfNames, answers 0 to Begin events and records each event with the Tag
// its parameters carried; an observer, if set, sees each event right after it is recorded. Owned
// by the host for as long as it is registered, so AddRef and Release only count. Used on the
// user-interface thread, where the plug-in delivers its events.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/EventListener.h"

namespace nimbo::host {

class TransferListener final
    : public DovezIduve3::CEventListener<DovezIduve3::INetworkManagerEvent> {
public:
    struct Event {
        std::string name;
        std::optional<intptr_t> value;
        std::u16string tag;
    };
    using Observer = std::function<void(const Event&)>;

    TransferListener();
    TransferListener(const TransferListener&) = delete;
    TransferListener& operator=(const TransferListener&) = delete;

    void SetObserver(Observer observer) { m_observer = std::move(observer); }
    const std::vector<Event>& Events() const { return m_events; }

    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override { return m_references > 0 ? --m_references : 0; }
    void Destroy(int32_t) override {}

    HRESULT OnDownloadFile_Begin(DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;
    HRESULT OnDownloadFile_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnDownloadFile_Process(DovezIduve3::IEventParamsInfo*) override { return S_OK; }
    HRESULT OnUploadFile_Begin(DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;
    HRESULT OnUploadFile_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnUploadFile_Process(DovezIduve3::IEventParamsInfo*) override { return S_OK; }
    HRESULT OnIncrementDownloadFile_Begin(DovezIduve3::IEventParamsInfo*, int32_t*) override {
        return S_OK;
    }
    HRESULT OnIncrementDownloadFile_End(intptr_t, DovezIduve3::IEventParamsInfo*) override {
        return S_OK;
    }
    HRESULT OnIncrementDownloadFile_Process(DovezIduve3::IEventParamsInfo*) override {
        return S_OK;
    }
    HRESULT OnIncrementUploadFile_Begin(DovezIduve3::IEventParamsInfo*, int32_t*) override {
        return S_OK;
    }
    HRESULT OnIncrementUploadFile_End(intptr_t, DovezIduve3::IEventParamsInfo*) override {
        return S_OK;
    }
    HRESULT OnIncrementUploadFile_Process(DovezIduve3::IEventParamsInfo*) override { return S_OK; }
    HRESULT OnDownloadHeadImage_Begin(DovezIduve3::IEventParamsInfo*, int32_t*) override {
        return S_OK;
    }
    HRESULT OnDownloadHeadImage_End(intptr_t, DovezIduve3::IEventParamsInfo*) override {
        return S_OK;
    }
    HRESULT OnDownloadHeadImage_Process(DovezIduve3::IEventParamsInfo*) override { return S_OK; }

private:
    HRESULT Record(const char* name, std::optional<intptr_t> value,
                   DovezIduve3::IEventParamsInfo* params);

    int32_t m_references = 0;
    Observer m_observer;
    std::vector<Event> m_events;
};

}  // namespace nimbo::host
