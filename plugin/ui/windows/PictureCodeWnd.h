// The picture-code dialog (301 x 241): the server's picture, a box for the code read off it, a
// link for another picture, OK and cancel. The login manager opens it over the login window when
// a login or a registration needs a picture code; it ends with 1 and the typed code in the
// request (also an empty one), 0 when closed, or 2 when the user asked for another picture: it
// then stays open without input, fetches the picture for the same request and runs again when the
// picture arrives. One exists at a time. UI thread.
#pragma once

#include <string>

#include "ui/toolkit/Window.h"
#include "ui/windows/LoginFlow.h"

class LoginTaskRecord;

namespace X {

class CPictureCodeWnd final : public Window, private ILoginFlow::IEvents {
public:
    static constexpr int kWidth = 301;
    static constexpr int kHeight = 241;
    static constexpr int kCodeTyped = 1;
    static constexpr int kClosed = 0;
    static constexpr int kAnotherPicture = 2;

    CPictureCodeWnd(ILoginFlow& flow, HWND owner);
    ~CPictureCodeWnd() override;

    // Shows record's picture over requester and waits for the user: kCodeTyped, kClosed or
    // kAnotherPicture (the dialog then keeps record).
    static int Run(ILoginFlow& flow, intptr_t requester, LoginTaskRecord& record);
    // The dialog while one exists.
    static CPictureCodeWnd* Current();
    // Ends every dialog (the plug-in stops).
    static void DestroyAll();

    bool Build();
    // Takes record as the request the dialog answers and shows its picture.
    void Adopt(LoginTaskRecord& record);
    // The OK action: the code into the request when typed, then ends with OK.
    void Confirm();
    // The end the last modal run gave.
    int Answer() const { return m_answer; }
    bool IsWaitingForPicture() const { return m_waiting; }

protected:
    void OnCreate() override;
    void OnEvent(const Event& event) override;
    void OnCloseRequest() override;
    bool OnDefaultKey() override;
    LRESULT OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int RunModal();
    void AskForAnotherPicture();
    void SetInputsEnabled(bool enabled);

    // ILoginFlow::IEvents: an answer that ends the request while a picture is awaited.
    void OnLoginEnd(intptr_t) override;
    void OnCancelLogining() override {}
    void OnEnrolEnd(intptr_t) override;

    ILoginFlow& m_flow;
    HWND m_requestOwner;
    LoginTaskRecord* m_record = nullptr;
    int m_answer = kClosed;
    bool m_waiting = false;
    bool m_dismissed = false;
};

}  // namespace X
