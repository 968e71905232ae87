// The host's listener of the login manager's events, built on the public headers alone as a
// browser's would be. It answers "DAZUDIZIDO3VUR.ILoginManagerEvent", IPVCDispatch and
// IPVCUnknown, names every event method for GetIDsOfNames, answers 0 to Begin events and records
// each event; an observer, if set, sees each event right after it is recorded. The host owns it
// for the life of the process, so AddRef and Release only count. Used on the user-interface
// thread, where the plug-in delivers its events.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/EventListener.h"
#include "ListenedEvent.h"

namespace nimbo::host {

class LoginListener final : public DovezIduve3::CEventListener<DovezIduve3::ILoginManagerEvent> {
public:
    using Observer = std::function<void(const ListenedEvent&)>;

    LoginListener();
    LoginListener(const LoginListener&) = delete;
    LoginListener& operator=(const LoginListener&) = delete;

    void SetObserver(Observer observer) { m_observer = std::move(observer); }
    const std::vector<ListenedEvent>& Events() const { return m_events; }
    // The value of the last event of that name, if it was heard.
    std::optional<intptr_t> LastValue(const std::string& name) const;

    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override { return m_references > 0 ? --m_references : 0; }
    void Destroy(int32_t) override {}

    HRESULT OnLogin_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnLogout_Begin(DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;
    HRESULT OnLogout_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnEnrol_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnDownloadKey_Begin(DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;
    HRESULT OnDownloadKey_End(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnDownloadKey_Process(DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnUpdateKey(intptr_t result, DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnCancelLogining(DovezIduve3::IEventParamsInfo* params) override;

private:
    HRESULT Record(const char* name, std::optional<intptr_t> value);

    int32_t m_references = 0;
    Observer m_observer;
    std::vector<ListenedEvent> m_events;
};

}  // namespace nimbo::host
