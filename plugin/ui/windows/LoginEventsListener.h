// The windows' listener of the login manager's events: an ILoginManagerEvent that implements the
// three events the login window and its dialogs react to (OnLogin_End, OnCancelLogining,
// OnEnrol_End) and hands each to the windows that asked for it. Registered with the login manager
// while any window listens. Static in its owner: AddRef and Release only count. UI thread.
#pragma once

#include <vector>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/EventListener.h"
#include "ui/windows/LoginFlow.h"

namespace X {

class CLoginEventsListener final
    : public DovezIduve3::CEventListener<DovezIduve3::ILoginManagerEvent> {
public:
    CLoginEventsListener();

    void Add(ILoginFlow::IEvents* events);
    void Remove(ILoginFlow::IEvents* events);
    bool IsEmpty() const { return m_windows.empty(); }

    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override { return m_references > 0 ? --m_references : 0; }
    void Destroy(int32_t) override {}

    HRESULT OnLogin_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnLogout_Begin(DovezIduve3::IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnLogout_End(intptr_t, DovezIduve3::IEventParamsInfo*) override { return S_OK; }
    HRESULT OnEnrol_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnDownloadKey_Begin(DovezIduve3::IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnDownloadKey_End(intptr_t, DovezIduve3::IEventParamsInfo*) override { return S_OK; }
    HRESULT OnDownloadKey_Process(DovezIduve3::IEventParamsInfo*) override { return S_OK; }
    HRESULT OnUpdateKey(intptr_t, DovezIduve3::IEventParamsInfo*) override { return S_OK; }
    HRESULT OnCancelLogining(DovezIduve3::IEventParamsInfo* params) override;

private:
    // Calls each window that listens now; windows that go away meanwhile are skipped.
    template <class Call>
    void Notify(Call call);

    std::vector<ILoginFlow::IEvents*> m_windows;
    int32_t m_references = 0;
};

}  // namespace X
