// The host's listener of the plug-in's application events, built on the public headers alone as
// a browser's would be. It answers "DAZUDIZIDO3VUR.IApplicationEvent", IPVCDispatch and
// IPVCUnknown, numbers every event method for GetIDsOfNames, and records each event it receives
// with the thread it arrived on; an observer, if set, sees each event right after it is recorded.
// The host owns it for the life of the process (the plug-in keeps its pointer, even after a stop),
// so AddRef and Release only count and never destroy it. Events are expected on the user-interface
// thread named at Reset; any thread may call it, and the record says where each call came from.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/EventListener.h"
#include "ListenedEvent.h"

namespace nimbo::host {

class ApplicationListener final
    : public DovezIduve3::CEventListener<DovezIduve3::IApplicationEvent> {
public:
    using Observer = std::function<void(const ListenedEvent&)>;

    // The user-interface thread is the constructing thread until Reset names another.
    ApplicationListener();
    ApplicationListener(const ApplicationListener&) = delete;
    ApplicationListener& operator=(const ApplicationListener&) = delete;

    // Forgets the recorded events, names the user-interface thread and sets the observer.
    void Reset(DWORD uiThread, Observer observer = nullptr);
    std::vector<ListenedEvent> Events() const;
    // The references the plug-in holds now (QueryInterface adds one, Release drops one).
    int32_t References() const { return m_references; }
    // The module of the listener's code, which a module check of the listener compares with.
    static HMODULE Module();

    int32_t AddRef() override;
    int32_t Release() override;
    void Destroy(int32_t freeMemory) override;

    HRESULT OnInit_Begin(DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;
    HRESULT OnInit_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnExit_Begin(DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;
    HRESULT OnExit_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnServerStateInfo_Changed(DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnFileSyncInfo_Changed(intptr_t data, DovezIduve3::IEventParamsInfo* params) override;

private:
    HRESULT Record(const char* name, std::optional<intptr_t> value,
                   DovezIduve3::IEventParamsInfo* params);
    // A Begin event never asks the plug-in to stop its delivery.
    HRESULT RecordBegin(const char* name, DovezIduve3::IEventParamsInfo* params, int32_t* answer);

    std::atomic<int32_t> m_references{0};
    mutable std::mutex m_mutex;
    DWORD m_uiThread;
    Observer m_observer;
    std::vector<ListenedEvent> m_events;
};

}  // namespace nimbo::host
