// What the login window and its dialogs need of the rest of the plug-in: the saved accounts and
// the current one, the last error and its text, the login manager's operations and events, the
// usage counters, the account button's place and the UI command window. The plug-in's own flow
// works on the application; the gallery and the tests give their own. UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nimbo/WinTypes.h"
#include "storage/LoginResultInfo.h"
#include "ui/toolkit/Geometry.h"

class LoginTaskRecord;

namespace X {

// One backup category as the registration page's promotion shows it.
struct PromotionItem {
    int type = 0;
    int count = 0;
};

class ILoginFlow {
public:
    // The login manager's events that the windows react to.
    class IEvents {
    public:
        virtual void OnLoginEnd(intptr_t result) = 0;
        virtual void OnCancelLogining() = 0;
        virtual void OnEnrolEnd(intptr_t result) = 0;

    protected:
        ~IEvents() = default;
    };

    enum class CounterFile { First, Second };

    virtual void AddListener(IEvents* events) = 0;
    virtual void RemoveListener(IEvents* events) = 0;

    // The saved accounts in the order the store keeps them.
    virtual std::vector<LoginInfoRecord> SavedAccounts() = 0;
    virtual LoginResultInfo CurrentAccount() = 0;
    virtual bool IsLoggedIn() = 0;
    virtual int LastErrorCode() = 0;
    virtual std::u16string ErrorText(int code) = 0;
    // The partner-login button's "new" marker is shown.
    virtual bool ShowsPartnerMarker() = 0;
    // The first four backup categories with their local item counts.
    virtual std::vector<PromotionItem> PromotionItems() = 0;
    // The browser's account button on the screen; empty when the host gives none.
    virtual Rect AccountButtonRect(HWND owner) = 0;

    virtual void Login(const LoginResultInfo& record, intptr_t requester) = 0;
    virtual void Enrol(const std::u16string& email, const std::u16string& password,
                       intptr_t requester) = 0;
    // Logs the current account in again with the password in record (the password-verify
    // dialog).
    virtual void Verify(const LoginResultInfo& record, intptr_t requester) = 0;
    virtual void NewPictureCode(LoginTaskRecord* record) = 0;

    virtual void CountUsage(CounterFile file, int counter) = 0;
    // Posts a login-window command to the UI command window; false when it could not.
    virtual bool PostCommand(UINT command, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~ILoginFlow() = default;
};

}  // namespace X
