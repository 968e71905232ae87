// The UI command window: a hidden message window, opened by the application at the main
// window's start step, that turns the login window's commands into actions (its page slides, find
// password, partner login, deleting a saved account, cancelling a login) and opens the login window
// for show requests (2024). It is also the user interface the login manager opens its windows
// through: the login window, the picture-code dialog and the password-verify dialog. UI thread.
#pragma once

#include <memory>

#include "LoginManager.h"
#include "dispatch/MsgWnd.h"
#include "ui/windows/PluginServices.h"
#include "ui/windows/ShowRequest.h"

namespace X {

class CPluginLoginFlow;

class CUiCommandWnd final : private CMsgWnd::IHandler, public CLoginManager::IDialogs {
public:
    explicit CUiCommandWnd(const PluginServices& services);
    ~CUiCommandWnd();
    CUiCommandWnd(const CUiCommandWnd&) = delete;
    CUiCommandWnd& operator=(const CUiCommandWnd&) = delete;

    bool Create();
    void Destroy();
    HWND Handle() const { return m_window.GetHwnd(); }

    // CLoginManager::IDialogs
    int ShowLogin(HWND parent, int page, bool switchAccount,
                  const std::u16string& account) override;
    int VerifyPassword(const LoginResultInfo& info) override;
    int PictureCode(intptr_t requester, LoginTaskRecord& record) override;
    int ConfirmLogout(HWND parent, bool& forgetCookies) override;

private:
    int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnShowRequest(std::unique_ptr<ShowRequest> request);
    void OnFindPassword();
    void OnPartnerLogin(int id);
    void OnDeleteAccount(std::unique_ptr<struct DeleteAccountRequest> request);
    HWND FrameWindow() const;

    PluginServices m_services;
    CMsgWnd m_window;
    std::unique_ptr<CPluginLoginFlow> m_flow;
};

}  // namespace X
