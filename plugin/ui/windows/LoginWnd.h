// The login window: 695 x 416, a background picture (with the backup promotion for show-request
// type 3), a close button and the login and registration pages in a two-page container. It
// checks input, hands logins and registrations to the login manager through its flow, reacts to
// the login manager's events, shakes after failures and closes with or without the animation
// towards the browser's account button. One exists at a time: a second show request switches its
// page and brings it forward. UI thread; it runs modally over its owner.
#pragma once

#include <memory>

#include "ui/toolkit/Shake.h"
#include "ui/toolkit/Window.h"
#include "ui/windows/LoginFlow.h"
#include "ui/windows/ShowRequest.h"

namespace X {

class AnimateWnd;
class CEnrolPage;
class CLoginPage;
class Label;
class TwoPage;

class CLoginWnd final : public Window, private ILoginFlow::IEvents {
public:
    static constexpr int kWidth = 695;
    static constexpr int kHeight = 416;
    // The page panel, in window coordinates.
    static constexpr Rect kPagePanel{373, 32, 303, 366};
    static constexpr int kCloseDistance = 17;
    static constexpr uint32_t kCloseMs = 300;
    static constexpr int kCloseAlpha = 100;
    // The user closed the picture-code dialog: nothing to show, no shake.
    static constexpr int kErrorPictureCodeClosed = 10000;

    CLoginWnd(ILoginFlow& flow, ShowRequest request);
    ~CLoginWnd() override;

    // Opens the window for request (usage counter s5, s6 or s7) and runs it modally; an open
    // window switches to the requested page and comes forward instead. The modal result, or 2
    // when the window was open already.
    static int Open(ILoginFlow& flow, const ShowRequest& request);
    // The open window; null when there is none.
    static CLoginWnd* Current();

    // Creates the window, centred on the request's owner; false without a display.
    bool Build();
    // Shows the page of a show-request type (0 login, 1 or 3 registration) at once.
    void ShowPageOf(int type);
    bool ShowsLoginPage() const;
    // The close procedure: counted unless told otherwise, animated towards the account button
    // when it has a place; ends the window.
    void Close(bool animate, bool counted);
    // Fills the login page again (after a saved account was deleted).
    void RefillLoginPage();
    // A failed login or registration: its text in the page's error label, and the shake
    // unless the user closed the picture-code dialog (10000).
    void ShowFailure(Label& errorLabel, int errorCode);
    // Shakes the window; ended runs when it is back in place.
    void Shake(std::function<void()> ended);
    CShake& GetShake() { return m_shake; }
    // Slides to the other page in direction (2 or 3), posting the page's counter command.
    void SlideFrom(int page, int direction);
    void EnableClose(bool enabled);

    ILoginFlow& Flow() { return m_flow; }
    const ShowRequest& Request() const { return m_request; }
    // The request, whose preset account the login page takes once.
    ShowRequest& PresetRequest() { return m_request; }
    CLoginPage& LoginPage() { return *m_loginPage; }
    CEnrolPage& EnrolPage() { return *m_enrolPage; }

protected:
    void OnCreate() override;
    void OnEvent(const Event& event) override;
    void OnCloseRequest() override;
    void OnActivate() override;
    void OnDeactivate() override;
    bool OnDefaultKey() override;
    bool OnWindowKey(UINT key) override;

private:
    void AddBackground(Control& root);
    void AddPromotion(Control& root);
    bool IsOnPage(const Control* control, int page) const;
    void EndWindow();

    // ILoginFlow::IEvents
    void OnLoginEnd(intptr_t result) override;
    void OnCancelLogining() override;
    void OnEnrolEnd(intptr_t result) override;

    ILoginFlow& m_flow;
    ShowRequest m_request;
    CShake m_shake;
    std::unique_ptr<CLoginPage> m_loginPage;
    std::unique_ptr<CEnrolPage> m_enrolPage;
    std::unique_ptr<AnimateWnd> m_animation;
    TwoPage* m_pages = nullptr;
    bool m_closing = false;
    bool m_listening = false;
    int m_result = kResultCancel;
};

}  // namespace X
