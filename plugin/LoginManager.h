// The login manager: the plug-in's account state machine behind ILoginManager. It starts the
// account tasks, consumes their notifications, keeps the current account in the login data cache
// and the saved-account store, and raises the login events with the parameters of the operation
// that caused them. Everything here, the notification handlers included, runs on the
// user-interface thread; the interface's cross-thread stubs are its base's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BackgroundManager.h"
#include "LoginManagerStub.h"
#include "LogoutCodes.h"
#include "OrbLoginAdapter.h"
#include "login/AccountFileSync.h"
#include "login/AccountRecorder.h"
#include "login/HeadPicture.h"
#include "login/LogoutFlow.h"
#include "login/PictureCodeFlow.h"
#include "login/RunningLogins.h"
#include "login/WebSignIn.h"
#include "storage/LoginResultInfo.h"
#include "sync/SyncConfig.h"
#include "sync/SyncEnvironment.h"

class CDataCacheInfo;
class CHostSite;
class CLoginInfoStore;
class CMainWndManager;
class CMsgWnd;
class CNetworkManager;
class COrbNotifyEvent;
class CTask;
class LoginTaskRecord;

class CLoginManager : public CLoginManagerStub,
                      private CBackgroundManager::INotificationReceiver,
                      private COrbLoginAdapter::IListener,
                      private CPictureCodeFlow::IOwner,
                      private CLogoutFlow::IOwner {
public:
    // The login module's notice of a cancelled login: the cached account is stored as logged
    // out.
    void StoreCachedAsLoggedOut() override;

    // The windows the login manager opens, filled in by the user interface. Without them
    // installed every window answers as a user who closed it.
    class IDialogs {
    public:
        // Opens the login window over parent on the login page (0) or the registration page (1);
        // switchAccount: someone is logged in now; account: the text for the account box (may be
        // empty). 1 when the window was asked for.
        virtual int ShowLogin(HWND parent, int page, bool switchAccount,
                              const std::u16string& account) = 0;
        // The password-verify window for the account in info: 1 when the user confirmed (the
        // window then logs in itself). Closed: 0.
        virtual int VerifyPassword(const LoginResultInfo& info) = 0;
        // The picture-code window for record's picture, over requester: 1 with the typed code in
        // record.typedCode; 2 when the user asked for another picture (the window then keeps
        // the record and hands it to NewPictureCode); 0 closed.
        virtual int PictureCode(intptr_t requester, LoginTaskRecord& record) = 0;
        // The logout confirmation over parent: 1 to log out, with forgetCookies telling whether
        // the saved cookies go too; 0 cancelled. Closed: 0.
        virtual int ConfirmLogout(HWND parent, bool& forgetCookies) = 0;

    protected:
        ~IDialogs() = default;
    };

    // The application's parts the manager works with; each outlives it. The main-window manager,
    // the notification window and the network manager are made after it and used only once the
    // application runs.
    struct Parts {
        ICallCarrier& carrier;
        // The application the manager hands out.
        DovezIduve3::IApplication& application;
        const CHostSite& host;
        // Set by the host while the browser exits.
        const std::atomic<int>& exiting;
        CDataCacheInfo& cache;
        CLoginInfoStore& store;
        CBackgroundManager& background;
        CMainWndManager& mainWnd;
        COrbNotifyEvent& notifier;
        const CMsgWnd& applicationWindow;
        CNetworkManager& network;
    };

    explicit CLoginManager(const Parts& parts);

    // 0 when the manager could not start.
    int Init();
    void Exit();
    // The pending-logout check the application's 300 ms timer drives.
    void CheckPendingLogout();

    // The implementations, run on the user-interface thread.
    DovezIduve3::IApplication* GetAppImpl() override;
    int32_t GetLoginInfoImpl(DovezIduve3::ILoginInfo* info) override;
    // 1 while an account is logged in (cached status LoggedIn).
    int32_t IsLoginedImpl() const override;
    // 1 while an account is logged in or logging out.
    int32_t IsLoginedExImpl() const override;
    // The interface's CancelLogining: answers its own method number and cancels nothing.
    int32_t CancelLoginingCall() override;
    // The login window's cancel.
    int32_t CancelLoginingImpl();
    int32_t LoginByAutoImpl(intptr_t reserved1, intptr_t reserved2,
                            DovezIduve3::IEventParamsInfo* params) override;
    int32_t LoginByManualImpl(HWND parent, DovezIduve3::IPVCUnknown* caller, intptr_t reserved,
                              DovezIduve3::IEventParamsInfo* params) override;
    int32_t LoginByAccountImpl(const char16_t* userName, const char16_t* password,
                               intptr_t reserved1, intptr_t reserved2, intptr_t reserved3,
                               DovezIduve3::IEventParamsInfo* params) override;
    int32_t LoginByCookieImpl(const char16_t* userName, const char16_t* cookie, int32_t accountType,
                              intptr_t reserved1, intptr_t reserved2,
                              DovezIduve3::IEventParamsInfo* params) override;
    int32_t LogoutImpl(HWND parent, intptr_t reserved,
                       DovezIduve3::IEventParamsInfo* params) override;
    int32_t EnrolByManualImpl(HWND parent, DovezIduve3::IPVCUnknown* caller, intptr_t reserved,
                              DovezIduve3::IEventParamsInfo* params) override;
    int32_t IsEnhSecurityImpl() override;
    int32_t EncryptStringImpl(const char16_t* context, const char16_t* plainText,
                              BSTR* encrypted) override;
    int32_t DecryptStringImpl(const char16_t* context, const char16_t* encryptedText,
                              BSTR* plainText) override;
    int32_t SyncLoginWebImpl() override;
    int32_t SyncLogoutWebImpl() override;
    int32_t LoadFileSyncInfoImpl(int32_t fileType, DovezIduve3::IFileSyncInfo* info) override;
    int32_t SaveFileSyncInfoImpl(int32_t fileType, DovezIduve3::IFileSyncInfo* info) override;
    int32_t ValidFileSyncInfoByLocalMd5Impl(int32_t fileType, const char16_t* filePath) override;
    int32_t UpdateFileSyncInfoByLocalMd5Impl(int32_t fileType, const char16_t* filePath) override;
    int32_t AllocLogoutCodeImpl() override;
    int32_t FreeLogoutCodeImpl(int32_t code) override;
    int32_t VerifyPasswordImpl() override;

    // The internal operations of the login window and the registration page.
    // Logs in with record (a password login, or a cookie login without a password; a partner
    // account opens its sign-in page); someone logged in is logged out first.
    void Login(const LoginResultInfo& record, intptr_t requester);
    // Registers a new account; someone logged in is logged out first.
    void Enrol(const std::u16string& email, const std::u16string& password, intptr_t requester);
    // Marks every running login cancelled (and a login waiting for a logout).
    void Cancel();
    // Fetches another picture code for a record the picture-code window kept.
    void NewPictureCode(LoginTaskRecord* record);
    // Logs the current account in again with the password in record (the password-verify
    // window's check).
    void VerifyWithPassword(const LoginResultInfo& record, intptr_t requester);
    // Replaces a server default picture in file by the built-in one, or copies file to the
    // account's head picture; then pushes the account to the host.
    void CheckHeadPicture(const std::u16string& file) override;

    void SetDialogs(IDialogs* dialogs) { m_dialogs = dialogs; }
    IDialogs* GetDialogs() const { return m_dialogs; }
    CLogoutCodes& GetLogoutCodes() { return m_logout.Codes(); }
    COrbLoginAdapter& GetAdapter() { return m_adapter; }
    CSyncConfig& GetSyncConfig() { return m_syncConfig; }

private:
    // A login from the login window that waits for a logout to finish.
    struct PendingLogin {
        LoginResultInfo record;
        intptr_t requester = 0;
        bool cancelled = false;
    };
    struct PendingEnrol {
        std::u16string email;
        std::u16string password;
        intptr_t requester = 0;
    };

    LoginStatus CurrentStatus() const;
    // The text of a LoginByManual or EnrolByManual caller object; empty without one.
    static std::u16string CallerText(DovezIduve3::IPVCUnknown* caller);

    // INotificationReceiver
    void OnLoginNotification(int type, intptr_t data) override;
    void StoreServerState(intptr_t record) override;
    void ForwardToApi(const std::u16string& text) override;
    void RefreshSyncState(bool hasData) override;
    // COrbLoginAdapter::IListener
    bool TakeCancelledLogin(void* loginTaskRecord) override;

    // CPictureCodeFlow::IOwner
    int AskPictureCode(intptr_t requester, LoginTaskRecord& record) override;
    void EndWithoutResend(const LoginTaskRecord& record) override;

    void OnAccountKey(intptr_t data);
    void OnCookieCheck(std::unique_ptr<LoginTaskRecord> record);
    void OnEnrolResult(std::unique_ptr<LoginTaskRecord> record);
    void OnLoginResult(std::unique_ptr<LoginTaskRecord> record);

    int StartManualLogin(LoginResultInfo record, int loginType, intptr_t requester);
    int StartCookieLogin(LoginResultInfo record, int loginType);
    void StartEnrol(const std::u16string& email, const std::u16string& password,
                    intptr_t requester);
    // Queues task on the account worker; false (task deleted) when there is none.
    bool StartTask(std::unique_ptr<CTask> task) override;
    std::u16string MachineParams() const;

    void LoginEnd(LoginResultInfo info);
    // True when the user confirmed the password.
    bool RequestPassword(const LoginResultInfo& info);
    // The account stored as logged out; the operation's parameters end with it.
    void StoreAsLoggedOut(const LoginResultInfo& info, bool clearAuto, bool forgetPassword);

    // CLogoutFlow::IOwner
    int RaiseLogoutBegin() override;
    void StoreLoggedOut(const LoginResultInfo& account, bool forgetCookies) override;
    void OnLoggedOut() override;

    void SetCurrentParams(DovezIduve3::IEventParamsInfo* params);
    // Raises a login event with the current parameters, which take back what listeners wrote.
    int RaiseEvent(int request, int event, intptr_t value);

    DovezIduve3::IApplication& m_application;
    const CHostSite& m_host;
    const std::atomic<int>& m_exiting;
    CDataCacheInfo& m_cache;
    CLoginInfoStore& m_store;
    CBackgroundManager& m_background;
    // Made after this manager: used only once the application runs.
    COrbNotifyEvent& m_notifier;
    CAccountRecorder m_recorder;
    CWebSignIn m_webSignIn;
    CHeadPicture m_headPicture;
    CPictureCodeFlow m_pictureCode;
    CLogoutFlow m_logout;
    CAccountFileSync m_fileSync;
    COrbLoginAdapter m_adapter;
    CSyncEnvironment m_syncEnvironment;
    CSyncConfig m_syncConfig;
    IDialogs* m_dialogs = nullptr;
    std::unique_ptr<EventParams> m_params;
    CRunningLogins m_runningLogins;
    std::optional<PendingLogin> m_pendingLogin;
    std::optional<PendingEnrol> m_pendingEnrol;
    bool m_passwordAsked = false;
};
