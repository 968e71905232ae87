// The password-verify dialog (331 x 192, "验证登录信息"): names the current account and asks
// for its password; OK logs the account in again with it and the dialog ends with the login
// manager's answer, telling the user in a message box when the check failed. One exists at a
// time; a second request brings it forward. UI thread.
#pragma once

#include <string>

#include "storage/LoginResultInfo.h"
#include "ui/toolkit/Window.h"
#include "ui/windows/LoginFlow.h"

namespace X {

class CVerifyPasswordWnd final : public Window, private ILoginFlow::IEvents {
public:
    static constexpr int kWidth = 331;
    static constexpr int kHeight = 192;
    static constexpr int kAlreadyOpen = 2;

    CVerifyPasswordWnd(ILoginFlow& flow, HWND owner, LoginResultInfo account);
    ~CVerifyPasswordWnd() override;

    // 1 when the dialog ended with OK (after the login manager answered), 0 when it was
    // closed, kAlreadyOpen when one was open.
    static int Run(ILoginFlow& flow, HWND owner, const LoginResultInfo& account);
    // The open dialog; null when there is none.
    static CVerifyPasswordWnd* Current();

    bool Build();
    // The OK action: a typed password goes to the login manager.
    void Confirm();
    bool IsVerifying() const { return m_verifying; }
    // The message box text after a failed check.
    std::u16string FailureText() const;
    bool Failed() const { return m_failed; }

protected:
    void OnCreate() override;
    void OnEvent(const Event& event) override;
    bool OnDefaultKey() override;
    void OnCloseRequest() override;

private:
    void OnLoginEnd(intptr_t) override;
    void OnCancelLogining() override {}
    void OnEnrolEnd(intptr_t) override {}

    ILoginFlow& m_flow;
    HWND m_requestOwner;
    LoginResultInfo m_account;
    bool m_verifying = false;
    bool m_failed = false;
};

}  // namespace X
