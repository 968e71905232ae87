// The login window's flow in the running plug-in: the saved accounts from the login info store,
// the current account and the last error from the login data cache, the login manager's
// operations, its events through one registered listener, the statistics stores, the host's
// account button and the UI command window's handle. UI thread.
#pragma once

#include "ui/windows/LoginEventsListener.h"
#include "ui/windows/LoginFlow.h"
#include "ui/windows/PluginServices.h"

namespace X {

class CPluginLoginFlow final : public ILoginFlow {
public:
    CPluginLoginFlow(const PluginServices& services, HWND commandWindow);
    ~CPluginLoginFlow();
    CPluginLoginFlow(const CPluginLoginFlow&) = delete;
    CPluginLoginFlow& operator=(const CPluginLoginFlow&) = delete;

    void AddListener(IEvents* events) override;
    void RemoveListener(IEvents* events) override;
    std::vector<LoginInfoRecord> SavedAccounts() override;
    LoginResultInfo CurrentAccount() override;
    bool IsLoggedIn() override;
    int LastErrorCode() override;
    std::u16string ErrorText(int code) override;
    bool ShowsPartnerMarker() override;
    std::vector<PromotionItem> PromotionItems() override;
    Rect AccountButtonRect(HWND owner) override;
    void Login(const LoginResultInfo& record, intptr_t requester) override;
    void Enrol(const std::u16string& email, const std::u16string& password,
               intptr_t requester) override;
    void Verify(const LoginResultInfo& record, intptr_t requester) override;
    void NewPictureCode(LoginTaskRecord* record) override;
    void CountUsage(CounterFile file, int counter) override;
    bool PostCommand(UINT command, WPARAM wParam, LPARAM lParam) override;

private:
    PluginServices m_services;
    HWND m_commandWindow;
    CLoginEventsListener m_listener;
};

}  // namespace X
