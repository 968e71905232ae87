// The login page of the login window: the account box with the saved-account drop-down, the
// password box with the remembered-password placeholder, the remember-password box, the login
// button with its busy animation, the find-password and cancel links, the partner-login menu and
// the error label. It fills itself from the saved accounts, checks and submits, and goes busy
// until the login manager answers. UI thread, inside its window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nimbo/WinTypes.h"
#include "storage/LoginInfoRecord.h"
#include "ui/toolkit/Event.h"

namespace X {

class BusyAnimation;
class CLoginWnd;
class CheckBox;
class Control;
class EditBox;
class Label;
class Link;
class PictureButton;
class PopupMenu;

// What command 4028 carries: the account to delete and the page to fill again. The receiver
// frees it.
struct DeleteAccountRequest {
    std::u16string userName;
    std::u16string displayName;
    int accountType = 1;
    std::u16string zid;
    HWND page = nullptr;
};

class CLoginPage {
public:
    // For this long after the window's first focus, each focus the window receives puts the
    // keyboard into a box unless the pointer is over the window.
    static constexpr uint64_t kFirstFocusMs = 1000;
    using Clock = std::function<uint64_t()>;
    // "●●●●●●●●": what the password box shows for a remembered password.
    static const std::u16string kPlaceholder;
    static constexpr uint32_t kPlaceholderColor = 0xFF808080;
    // Partner-login menu ids.
    static constexpr int kWeibo = 501;
    static constexpr int kRenRen = 502;
    static constexpr int kFetion = 503;

    explicit CLoginPage(CLoginWnd& window);
    ~CLoginPage();

    void Build(Control& page);
    // Steps 1 to 4 of the filling: the saved-account list, the boxes, the error label.
    void Fill();
    void OnEvent(const Event& event);
    void Submit();
    bool IsBusy() const { return m_busy; }
    const std::vector<LoginInfoRecord>& SavedAccounts() const { return m_saved; }
    void ShowError(const std::u16string& text);
    const std::u16string& ErrorText() const;

    // The login manager's answers.
    void OnLoginFailed(int errorCode);
    void OnCancelled();
    // The saved-account drop-down and the partner menu, while open.
    PopupMenu* AccountMenu() const { return m_accountMenu.get(); }
    PopupMenu* PartnerMenu() const { return m_partnerMenu.get(); }
    void OpenAccountMenu();
    void OpenPartnerMenu();
    void SetInputsEnabled(bool enabled);
    EditBox& AccountBox() { return *m_account; }
    EditBox& PasswordBox() { return *m_password; }
    // Where typing goes next: the password box when the account box holds text and the
    // password box is empty, else the account box.
    EditBox& BoxForTyping();
    // The window received the focus; pageShown: this page is the one shown.
    void OnWindowFocus(bool pageShown);
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    void OnAccountChanged();
    void OnPasswordChanged();
    void OnAccountRow(const Event& event);
    void OnPartnerRow(const Event& event);
    void SetBusy(bool busy);
    void Cancel();
    LoginInfoRecord RecordToSubmit() const;
    const LoginInfoRecord* SavedWithPassword(const std::u16string& name) const;

    CLoginWnd& m_window;
    Clock m_clock;
    std::optional<uint64_t> m_firstFocus;
    std::vector<LoginInfoRecord> m_saved;
    bool m_cancelArmed = true;
    bool m_busy = false;
    EditBox* m_account = nullptr;
    EditBox* m_password = nullptr;
    CheckBox* m_remember = nullptr;
    Label* m_rememberLabel = nullptr;
    PictureButton* m_submit = nullptr;
    BusyAnimation* m_spinner = nullptr;
    Link* m_findPassword = nullptr;
    Link* m_cancel = nullptr;
    PictureButton* m_partner = nullptr;
    Label* m_error = nullptr;
    Control* m_arrow = nullptr;
    Control* m_strip = nullptr;
    std::unique_ptr<PopupMenu> m_accountMenu;
    std::unique_ptr<PopupMenu> m_partnerMenu;
};

}  // namespace X
