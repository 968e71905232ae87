/*
 * Runs the account's logins, enrolment and logout on the user-interface thread: each request
 * updates the cached login status, wraps the account in a LoginTaskRecord and queues a task on the
 * background manager's account worker. Results return through OnLoginNotification as owned raw
 * pointers, which the handlers take over and route to the picture-code flow, LoginEnd or the
 * enrolment event. LoginEnd decides success, records the account as logged in or out, raises
 * OnLogin_End and refreshes the sync configuration. A login or enrolment asked while logged in is
 * parked, a logout runs first, and OnLoggedOut resumes it. RaiseEvent copies the current event
 * params into each event and writes back what listeners changed.
 */
#include "LoginManager.h"

#include "ConfigFileManager.h"
#include "HostSite.h"
#include "NetworkManager.h"
#include "OrbNotifyEvent.h"
#include "Security/AccountStringCipher.h"
#include "automation/EventParamsInfo.h"
#include "automation/LoginInfo.h"
#include "common/LocalFile.h"
#include "storage/LoginInfoStore.h"
#include "tasks/AccountAnswers.h"
#include "tasks/AccountRequests.h"
#include "tasks/LoginTaskRecord.h"
#include "tasks/TaskAuthLogin.h"
#include "tasks/TaskDownloadKey.h"
#include "tasks/TaskHeadShot.h"
#include "tasks/TaskLogin.h"

namespace {

using namespace DovezIduve3;
namespace Event = DovezIduve3::MethodId::LoginManagerEvent;

// Values stored in the record's loginType; kTypeAuto is the one LoginEnd and StartCookieLogin
// treat specially.
constexpr int kTypePassword = 1;
constexpr int kTypeAuto = 2;
constexpr int kTypeAccount = 4;
constexpr int kTypeCookie = 5;

}  // namespace

// m_syncConfig works over m_syncEnvironment, which bundles this manager with the network, main
// window, notifier, cache, background manager and host tables.
CLoginManager::CLoginManager(const Parts& parts)
    : CLoginManagerStub(parts.carrier),
      m_application(parts.application),
      m_host(parts.host),
      m_exiting(parts.exiting),
      m_cache(parts.cache),
      m_store(parts.store),
      m_background(parts.background),
      m_notifier(parts.notifier),
      m_recorder(m_cache, m_store, m_host),
      m_webSignIn(m_store, m_cache, m_host.Tables()),
      m_headPicture(m_cache, parts.applicationWindow),
      m_pictureCode(*this, m_cache),
      m_logout(*this, m_cache),
      m_fileSync(m_cache),
      m_adapter(this),
      m_syncEnvironment({*this, parts.network, parts.mainWnd, m_notifier, m_cache, m_background,
                         m_host.Tables()}),
      m_syncConfig(m_syncEnvironment, m_cache) {}

// The background manager learns this receiver before the automatic login at the end queues a task
// whose result is notified back here; the logout wait limit comes from the configuration file's
// timeout.
int CLoginManager::Init() {
    m_background.SetNotificationReceiver(this);
    m_logout.Codes().SetWaitLimit(std::chrono::milliseconds(
        ConfigFileManager::Instance().TimeoutMs(ConfigFileManager::Timeout::LogoutWait)));
    m_adapter.Init();
    // The result of the start-up automatic login is ignored, so Init answers 1 either way.
    LoginByAutoImpl(0, 0, nullptr);
    return 1;
}

// Results still on their way after this are handled as usual; tasks they would start find no
// worker once the background manager has stopped.
void CLoginManager::Exit() {
    // A running logout is waited for before the adapter and the sync environment's listeners are
    // removed.
    m_logout.WaitAtExit();
    m_adapter.Exit();
    m_syncEnvironment.RemoveListeners();
}

void CLoginManager::CheckPendingLogout() {
    m_logout.CheckPending();
}

LoginStatus CLoginManager::CurrentStatus() const {
    return m_cache.GetAccountState().loginStatus;
}

// The managers hand out the application that owns them.
IApplication* CLoginManager::GetAppImpl() {
    return &m_application;
}

int32_t CLoginManager::IsLoginedImpl() const {
    return CurrentStatus() == LoginStatus::LoggedIn ? 1 : 0;
}

int32_t CLoginManager::IsLoginedExImpl() const {
    const LoginStatus status = CurrentStatus();
    // LoggingOut counts too, so a caller still sees the account until the logout finishes.
    return status == LoginStatus::LoggedIn || status == LoginStatus::LoggingOut ? 1 : 0;
}

// The host's cancel is carried to the dispatcher, which answers the method number and leaves a
// running login alone; the login window cancels through CancelLoginingImpl.
int32_t CLoginManager::CancelLoginingCall() {
    return DovezIduve3::MethodId::LoginManager::CancelLogining;
}

int32_t CLoginManager::CancelLoginingImpl() {
    Cancel();
    return 1;
}

// The cached account, whoever asks; 1 while it is logged in or logging out.
int32_t CLoginManager::GetLoginInfoImpl(ILoginInfo* info) {
    // A null info only reports the status.
    if (info != nullptr) {
        CLoginInfo::WriteTo(m_cache.GetLoginInfo(), *info);
    }
    return IsLoginedExImpl();
}

int32_t CLoginManager::LoginByAutoImpl(intptr_t, intptr_t, IEventParamsInfo* params) {
    // Only from LoggedOut; any other status answers 0 without touching the store.
    if (CurrentStatus() != LoginStatus::LoggedOut) {
        return 0;
    }
    LoginResultInfo saved;
    m_store.LoadLoginInfo(saved, true);
    // Without the automatic flag or a saved cookie there is nothing to try: the saved account is
    // stored as logged out and the call still answers 1.
    if (saved.isAuto == 0 || saved.qt.empty()) {
        StoreAsLoggedOut(saved, false, false);
        return 1;
    }
    m_recorder.StoreAsLoggedIn(saved);
    SetCurrentParams(params);
    // The cookie check is built from the cache's login info as m_recorder.StoreAsLoggedIn left it,
    // not from saved itself.
    return StartCookieLogin(m_cache.GetLoginInfo(), kTypeAuto);
}

// The caller object's text is the account for the window's account box.
std::u16string CLoginManager::CallerText(IPVCUnknown* caller) {
    if (caller == nullptr) {
        return {};
    }
    // The BSTR from get_Text is released by UniqueBstr; its length comes from SysStringLen rather
    // than a terminator, and a null text gives an empty string.
    const nimbo::UniqueBstr text(static_cast<ILoginCaller*>(caller)->get_Text());
    return text ? std::u16string(text.get(), SysStringLen(text.get())) : std::u16string();
}

int32_t CLoginManager::LoginByManualImpl(HWND parent, IPVCUnknown* caller, intptr_t,
                                         IEventParamsInfo* params) {
    SetCurrentParams(params);
    // Without dialogs nothing is shown, yet the call answers 1; the second argument is 0 here and
    // 1 from EnrolByManualImpl.
    if (m_dialogs != nullptr) {
        m_dialogs->ShowLogin(parent, 0, IsLoginedImpl() != 0, CallerText(caller));
    }
    return 1;
}

int32_t CLoginManager::LoginByAccountImpl(const char16_t* userName, const char16_t* password,
                                          intptr_t, intptr_t, intptr_t, IEventParamsInfo* params) {
    if (CurrentStatus() != LoginStatus::LoggedOut) {
        return 0;
    }
    SetCurrentParams(params);
    LoginResultInfo record;
    record.userName = userName != nullptr ? userName : u"";
    record.password = password != nullptr ? password : u"";
    record.isSavePass = 1;
    return StartManualLogin(record, kTypeAccount, 0);
}

int32_t CLoginManager::LoginByCookieImpl(const char16_t* userName, const char16_t* cookie,
                                         int32_t accountType, intptr_t, intptr_t,
                                         IEventParamsInfo* params) {
    if (CurrentStatus() != LoginStatus::LoggedOut) {
        return 0;
    }
    SetCurrentParams(params);
    LoginResultInfo record;
    record.userName = userName != nullptr ? userName : u"";
    record.nickName = record.userName;
    record.qt = cookie != nullptr ? cookie : u"";
    record.accountType = accountType;
    record.loginType = kTypeCookie;
    // The nickname starts as the user name and the zid is taken from the cookie itself.
    record.orbZid = CLoginInfoStore::ZidFromQt(record.qt);
    return StartCookieLogin(record, kTypeCookie);
}

// With a parent window the user confirms first, and says whether the saved cookies go too.
int32_t CLoginManager::LogoutImpl(HWND parent, intptr_t, IEventParamsInfo* params) {
    if (CurrentStatus() != LoginStatus::LoggedIn) {
        return 0;
    }
    SetCurrentParams(params);
    // The status moves to LoggingOut before any confirmation, so IsLoginedEx still answers 1 while
    // the user decides.
    m_cache.SetLoginStatus(LoginStatus::LoggingOut);
    if (parent == nullptr) {
        // Without a parent nothing is asked; the params decide whether the saved cookies are
        // forgotten.
        m_logout.Begin(CLogoutFlow::AsksToForgetCookies(params));
        return 1;
    }
    bool forgetCookies = false;
    const int answer = m_dialogs != nullptr ? m_dialogs->ConfirmLogout(parent, forgetCookies) : 0;
    // Any answer but 1, including 0 when there are no dialogs, restores LoggedIn and is returned
    // as the call's result.
    if (answer != 1) {
        m_cache.SetLoginStatus(LoginStatus::LoggedIn);
        return answer;
    }
    m_logout.Begin(forgetCookies);
    return answer;
}

int32_t CLoginManager::EnrolByManualImpl(HWND parent, IPVCUnknown* caller, intptr_t,
                                         IEventParamsInfo* params) {
    SetCurrentParams(params);
    if (m_dialogs != nullptr) {
        m_dialogs->ShowLogin(parent, 1, IsLoginedImpl() != 0, CallerText(caller));
    }
    return 1;
}

int32_t CLoginManager::IsEnhSecurityImpl() {
    // Answers 1 once an account key is cached, which OnAccountKey stores.
    return m_cache.GetAccountKey().empty() ? 0 : 1;
}

int32_t CLoginManager::EncryptStringImpl(const char16_t* context, const char16_t* plainText,
                                         BSTR* encrypted) {
    return CAccountStringCipher::Configured(m_cache).EncryptString(context, plainText, encrypted);
}

int32_t CLoginManager::DecryptStringImpl(const char16_t* context, const char16_t* encryptedText,
                                         BSTR* plainText) {
    return CAccountStringCipher::Configured(m_cache).DecryptString(context, encryptedText,
                                                                   plainText);
}

int32_t CLoginManager::SyncLoginWebImpl() {
    return m_webSignIn.SyncLogin();
}

int32_t CLoginManager::SyncLogoutWebImpl() {
    return m_webSignIn.SyncLogout();
}

int32_t CLoginManager::LoadFileSyncInfoImpl(int32_t fileType, IFileSyncInfo* info) {
    return m_fileSync.Load(fileType, info);
}
int32_t CLoginManager::SaveFileSyncInfoImpl(int32_t fileType, IFileSyncInfo* info) {
    return m_fileSync.Save(fileType, info);
}
int32_t CLoginManager::ValidFileSyncInfoByLocalMd5Impl(int32_t fileType, const char16_t* filePath) {
    return m_fileSync.ValidByLocalMd5(fileType, filePath);
}
int32_t CLoginManager::UpdateFileSyncInfoByLocalMd5Impl(int32_t fileType,
                                                        const char16_t* filePath) {
    return m_fileSync.UpdateByLocalMd5(fileType, filePath);
}

int32_t CLoginManager::AllocLogoutCodeImpl() {
    return m_logout.Codes().Alloc();
}

int32_t CLoginManager::FreeLogoutCodeImpl(int32_t code) {
    // Always answers 0, whatever code was passed.
    m_logout.Codes().Free(code);
    return 0;
}

int32_t CLoginManager::VerifyPasswordImpl() {
    // A copy of the cached account with kAccountPasswordChanged goes to RequestPassword, which may
    // ask or store the account as logged out; the call answers 0 regardless.
    LoginResultInfo account = m_cache.GetLoginInfo();
    account.errorCode = kAccountPasswordChanged;
    RequestPassword(account);
    return 0;
}

void CLoginManager::Login(const LoginResultInfo& record, intptr_t requester) {
    // While logged in the request is parked and a logout without a window starts; OnLoggedOut
    // resumes it unless Cancel marked it meanwhile.
    if (IsLoginedImpl() != 0) {
        m_pendingLogin = PendingLogin{record, requester, false};
        LogoutImpl(nullptr, 0, nullptr);
        return;
    }
    // Only account type 1 logs in here; any other type goes to the partner's web sign-in.
    if (record.accountType != 1) {
        m_webSignIn.OpenPartnerSignIn(record.accountType);
        return;
    }
    // A password selects the password login; otherwise the record's cookie is checked.
    if (!record.password.empty()) {
        StartManualLogin(record, kTypePassword, requester);
    } else {
        StartCookieLogin(record, kTypeCookie);
    }
}

void CLoginManager::Enrol(const std::u16string& email, const std::u16string& password,
                          intptr_t requester) {
    if (IsLoginedImpl() != 0) {
        m_pendingEnrol = PendingEnrol{email, password, requester};
        LogoutImpl(nullptr, 0, nullptr);
        return;
    }
    StartEnrol(email, password, requester);
}

void CLoginManager::Cancel() {
    // Cancels the cookie checks in flight; a login parked behind a running logout is only marked,
    // so OnLoggedOut raises OnCancelLogining instead of starting it.
    m_runningLogins.CancelAll();
    if (m_logout.IsRunning() && m_pendingLogin) {
        m_pendingLogin->cancelled = true;
    }
}

void CLoginManager::NewPictureCode(LoginTaskRecord* record) {
    // Takes ownership of the raw record.
    m_pictureCode.Start(std::unique_ptr<LoginTaskRecord>(record));
}

void CLoginManager::VerifyWithPassword(const LoginResultInfo& record, intptr_t requester) {
    StartManualLogin(record, kTypePassword, requester);
}

int CLoginManager::StartManualLogin(LoginResultInfo record, int loginType, intptr_t requester) {
    m_cache.SetLoginStatus(LoginStatus::LoggingIn);
    record.loginType = loginType;
    // record is moved into the task; reading it back from task->loginInfo gives the failure path
    // an account to end with.
    auto task = std::make_unique<LoginTaskRecord>(std::move(record));
    record = task->loginInfo;  // without the password, which the task alone holds now
    task->requester = requester;
    task->secure = 1;
    task->mode = LoginTaskRecord::kModeLogin;
    // Only the task's copy gets successMark 2; LoginEnd counts 1 as success, which OnLoginResult
    // sets when the answer carries no error.
    task->loginInfo.successMark = 2;
    if (StartTask(std::make_unique<CTaskLogin>(std::move(task)))) {
        return 1;
    }
    // Without an account worker the login ends at once through LoginEnd with kAccountNotStarted,
    // so the status leaves LoggingIn and listeners still get OnLogin_End.
    record.errorCode = kAccountNotStarted;
    LoginEnd(record);
    return 0;
}

int CLoginManager::StartCookieLogin(LoginResultInfo record, int loginType) {
    record.loginType = loginType;
    // For kTypeAuto the cached status is left as it is while the check runs.
    if (loginType != kTypeAuto) {
        m_cache.SetLoginStatus(LoginStatus::LoggingIn);
    }
    auto task = std::make_unique<LoginTaskRecord>(record);
    // The cached account may still carry the outcome of its last exchange.
    task->loginInfo.successMark = 0;
    task->loginInfo.errorCode = 0;
    task->secure = 0;
    // The raw pointer is the key in m_runningLogins; it is registered before the task is queued,
    // so a Cancel or a result arriving right after the enqueue finds it, and it is removed again
    // if no worker takes the task.
    const LoginTaskRecord* key = task.get();
    m_runningLogins.Add(key);
    if (StartTask(std::make_unique<CTaskAuthLogin>(std::move(task), MachineParams()))) {
        return 1;
    }
    m_runningLogins.Remove(key);
    record.errorCode = kAccountNotStarted;
    LoginEnd(record);
    return 0;
}

void CLoginManager::StartEnrol(const std::u16string& email, const std::u16string& password,
                               intptr_t requester) {
    auto task = std::make_unique<LoginTaskRecord>();
    task->loginInfo.userName = email;
    task->password = CSecretText(password);
    task->requester = requester;
    task->mode = LoginTaskRecord::kModeRegister;
    // Until OnEnrolResult overwrites it, both the task and the cache report kAccountCaptchaClosed
    // for this enrolment.
    task->loginInfo.errorCode = kAccountCaptchaClosed;
    task->loginInfo.errorMessage.clear();
    m_cache.SetLastErrorCode(kAccountCaptchaClosed);
    // With no worker, listeners still hear the end of the enrolment, as value 0.
    if (!StartTask(std::make_unique<CTaskLogin>(std::move(task)))) {
        m_cache.SetLastErrorCode(kAccountNotStarted);
        RaiseEvent(kRequestEnrol, Event::OnEnrol_End, 0);
    }
}

bool CLoginManager::StartTask(std::unique_ptr<CTask> task) {
    CWorkerThread* worker = m_background.GetAccountWorker();
    // A missing worker drops the task, which the unique_ptr frees, and answers false.
    if (worker == nullptr) {
        return false;
    }
    worker->Enqueue(std::move(task));
    return true;
}

std::u16string CLoginManager::MachineParams() const {
    return BuildMachineParams(m_cache.GetVersions());
}

void CLoginManager::OnLoginNotification(int type, intptr_t data) {
    // For the record-carrying notifications data is an owned LoginTaskRecord; the lambda wraps it
    // only in the cases that call it, so the other cases never free data.
    auto record = [data] {
        return std::unique_ptr<LoginTaskRecord>(reinterpret_cast<LoginTaskRecord*>(data));
    };
    switch (type) {
        case CBackgroundManager::kNotifyAccountKey:
            OnAccountKey(data);
            break;
        case CBackgroundManager::kNotifyCaptcha:
            m_pictureCode.OnPicture(record());
            break;
        case CBackgroundManager::kNotifyCookieCheck:
            OnCookieCheck(record());
            break;
        case CBackgroundManager::kNotifyEnrol:
            OnEnrolResult(record());
            break;
        case CBackgroundManager::kNotifyHeadImage:
            // This notification carries a flag, not a pointer; only 1 rechecks the cached picture.
            if (data == 1) {
                CheckHeadPicture(m_cache.GetHeadImagePath());
            }
            break;
        case CBackgroundManager::kNotifyLoginInvalid:
            // An invalid login is handled as a changed password.
            VerifyPasswordImpl();
            break;
        case CBackgroundManager::kNotifyLoginResult:
            OnLoginResult(record());
            break;
        default:
            break;
    }
}

void CLoginManager::StoreServerState(intptr_t record) {
    // Takes ownership of the heap state; a null record is ignored.
    std::unique_ptr<CDataCacheInfo::ServerState> state(
        reinterpret_cast<CDataCacheInfo::ServerState*>(record));
    if (state) {
        m_cache.SetServerState(*state);
    }
}

void CLoginManager::ForwardToApi(const std::u16string& text) {
    m_headPicture.RequestDownload(text);
}

// A network test that got through (and any login result) ends the sync configuration's wait for
// the network.
void CLoginManager::RefreshSyncState(bool hasData) {
    if (hasData) {
        m_syncConfig.OnNetworkTestResult(1);
    }
}

bool CLoginManager::TakeCancelledLogin(void* loginTaskRecord) {
    // Only a record that Cancel marked is taken; listeners then hear OnCancelLogining and the
    // caller gets true.
    if (!m_runningLogins.TakeIfCancelled(static_cast<const LoginTaskRecord*>(loginTaskRecord))) {
        return false;
    }
    RaiseEvent(kRequestCancel, Event::OnCancelLogining, 0);
    return true;
}

void CLoginManager::StoreCachedAsLoggedOut() {
    StoreAsLoggedOut(m_cache.GetLoginInfo(), false, false);
}

void CLoginManager::OnAccountKey(intptr_t data) {
    // Owns the heap string; a null key raises OnUpdateKey with 0 and leaves the cached key
    // unchanged.
    const std::unique_ptr<std::string> key(reinterpret_cast<std::string*>(data));
    if (key) {
        m_cache.SetAccountKey(*key);
    }
    RaiseEvent(kRequestUpdateKey, Event::OnUpdateKey, key ? 1 : 0);
}

int CLoginManager::AskPictureCode(intptr_t requester, LoginTaskRecord& record) {
    return m_dialogs != nullptr ? m_dialogs->PictureCode(requester, record) : 0;
}

void CLoginManager::EndWithoutResend(const LoginTaskRecord& record) {
    // Ends a record without sending it again: a login through LoginEnd, anything else as an
    // enrolment ending with 0.
    if (record.mode == LoginTaskRecord::kModeLogin) {
        LoginEnd(record.loginInfo);
    } else {
        RaiseEvent(kRequestEnrol, Event::OnEnrol_End, 0);
    }
}

void CLoginManager::OnCookieCheck(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    // When Finish answers true the check counts as cancelled: only OnCancelLogining is raised and
    // the result is dropped without LoginEnd.
    if (m_runningLogins.Finish(record.get())) {
        RaiseEvent(kRequestCancel, Event::OnCancelLogining, 0);
        return;
    }
    LoginResultInfo& info = record->loginInfo;
    bool newPictureUrl = false;
    if (info.errorCode == 0) {
        info.successMark = 1;
        // A changed picture URL is adopted into the account before LoginEnd stores it; an empty
        // URL keeps the old one.
        if (!record->headPictureUrl.empty() && record->headPictureUrl != info.userHeadUrl) {
            info.userHeadUrl = record->headPictureUrl;
            newPictureUrl = true;
        }
    }
    LoginEnd(info);
    if (info.errorCode != 0) {
        return;
    }
    // After success a new URL downloads the picture; otherwise a missing local picture file starts
    // a head-shot task from the freshly stored account.
    if (newPictureUrl) {
        m_headPicture.RequestDownload(info.userHeadUrl);
    } else if (!CLocalFile::Exists(m_cache.GetHeadImagePath())) {
        StartTask(std::make_unique<CTaskHeadShot>(m_cache.GetLoginInfo(), MachineParams()));
    }
}

void CLoginManager::OnEnrolResult(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    const int errorCode = record->loginInfo.errorCode;
    // A result that needs a picture code goes back to the user with the same record instead of
    // ending the enrolment.
    if (CPictureCodeFlow::IsNeededFor(errorCode)) {
        m_pictureCode.Start(std::move(record));
        return;
    }
    m_cache.SetLastErrorCode(errorCode);
    RaiseEvent(kRequestEnrol, Event::OnEnrol_End, errorCode == 0 ? 1 : 0);
    if (errorCode == 0) {
        record.release();  // the same record arrives again as the login result
    }
}

void CLoginManager::OnLoginResult(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    if (CPictureCodeFlow::IsNeededFor(record->loginInfo.errorCode)) {
        m_pictureCode.Start(std::move(record));
        return;
    }
    if (record->loginInfo.errorCode == 0) {
        record->loginInfo.successMark = 1;
    }
    // URL and account are copied out before the record is freed, and the download waits until
    // LoginEnd has stored the account.
    const std::u16string pictureUrl = record->headPictureUrl;
    const LoginResultInfo info = record->loginInfo;
    record.reset();
    LoginEnd(info);
    if (info.errorCode == 0 && !pictureUrl.empty()) {
        m_headPicture.RequestDownload(pictureUrl);
    }
}

// An automatic login that did not reach the server keeps the saved account logged in.
void CLoginManager::LoginEnd(LoginResultInfo info) {
    const bool success = info.successMark == 1 ||
                         (info.loginType == kTypeAuto && info.errorCode == kAccountExchangeFailed);
    // Example: an automatic login answering kAccountWrongPassword is no success, goes to
    // RequestPassword, and if the user confirms the window LoginEnd returns without storing or
    // raising anything.
    if (!success && info.loginType == kTypeAuto && RequestPassword(info)) {
        return;
    }
    if (success) {
        m_recorder.StoreAsLoggedIn(info);
        m_store.SaveLastLoginTime();
        SyncLoginWebImpl();
        m_notifier.RequestRecordCopy(m_cache.GetLoginInfo());
        RaiseEvent(kRequestLoginManual, Event::OnLogin_End, 1);
        // Clears the flag RequestPassword set, now that a login has succeeded.
        m_passwordAsked = false;
        // The key download is queued last, after listeners heard OnLogin_End, with a copy of the
        // current params or empty ones.
        TaskEventTemplate events{TASKINFO::kLoginManager, kRequestDownloadKey, 0,
                                 m_params ? *m_params : EventParams()};
        StartTask(std::make_unique<CTaskDownloadKey>(m_cache.GetLoginInfo(), std::move(events)));
    } else {
        // StoreAsLoggedOut also drops the current params, so the OnLogin_End raised next goes out
        // without them.
        StoreAsLoggedOut(info, false, false);
        RaiseEvent(kRequestLoginManual, Event::OnLogin_End, 0);
    }
    m_syncConfig.Refresh();
}

// Asked when the server no longer takes the saved password (1), or the account's password
// changed (4) while it is logged in and the plug-in keeps running. The guard keeps the modal
// window from being opened again from inside its own message loop.
bool CLoginManager::RequestPassword(const LoginResultInfo& info) {
    // Function-static, so the guard is shared by every CLoginManager.
    static bool asking = false;
    if (asking) {
        return false;
    }
    const LoginStatus status = CurrentStatus();
    // Example: kAccountPasswordChanged while LoggedIn and not exiting opens the window; the same
    // code during LoggingOut or with m_exiting non-zero does not, and the account is stored as
    // logged out.
    const bool allowed =
        info.errorCode == kAccountWrongPassword ||
        (info.errorCode == kAccountPasswordChanged && status != LoginStatus::LoggedOut &&
         status != LoginStatus::LoggingOut && m_exiting == 0);
    bool confirmed = false;
    if (allowed) {
        asking = true;
        // The saved password is dropped whether or not the user confirms.
        m_recorder.ForgetSavedPassword();
        m_passwordAsked = true;
        confirmed = m_dialogs != nullptr && m_dialogs->VerifyPassword(info) == 1;
        asking = false;
    }
    // A refused, unavailable or unconfirmed window stores the cached account as logged out; only
    // the re-entrant call returns false without storing.
    if (!confirmed) {
        StoreAsLoggedOut(m_cache.GetLoginInfo(), false, false);
    }
    return confirmed;
}

void CLoginManager::StoreAsLoggedOut(const LoginResultInfo& info, bool clearAuto,
                                     bool forgetPassword) {
    m_recorder.StoreAsLoggedOut(info, clearAuto, forgetPassword);
    // Every logged-out store also drops the current event params.
    m_params.reset();
}

int CLoginManager::RaiseLogoutBegin() {
    return RaiseEvent(kRequestLogout, Event::OnLogout_Begin, 0);
}

void CLoginManager::StoreLoggedOut(const LoginResultInfo& account, bool forgetCookies) {
    // A finished logout also clears the automatic flag; forgetCookies becomes forgetPassword.
    StoreAsLoggedOut(account, true, forgetCookies);
}

void CLoginManager::OnLoggedOut() {
    RaiseEvent(kRequestLogout, Event::OnLogout_End, 1);
    m_syncConfig.Refresh();
    // exchange empties the slot before Login runs; a pending login is served before a pending
    // enrolment.
    if (std::optional<PendingLogin> pending = std::exchange(m_pendingLogin, std::nullopt)) {
        if (pending->cancelled) {
            RaiseEvent(kRequestCancel, Event::OnCancelLogining, 0);
        } else {
            Login(pending->record, pending->requester);
        }
    } else if (std::optional<PendingEnrol> enrol = std::exchange(m_pendingEnrol, std::nullopt)) {
        StartEnrol(enrol->email, enrol->password, enrol->requester);
    }
}

void CLoginManager::CheckHeadPicture(const std::u16string& file) {
    // Only while logged in or logging out; the toolbar then gets name, state, picture and a
    // refresh.
    if (IsLoginedExImpl() == 0) {
        return;
    }
    m_headPicture.Check(file);
    m_host.PushAccountState(CHostSite::AccountPush::kWithPictureAndRefresh);
}

void CLoginManager::SetCurrentParams(IEventParamsInfo* params) {
    // The params are read out of the interface into an owned EventParams; null clears them.
    m_params = params != nullptr
                   ? std::make_unique<EventParams>(CEventParamsInfo::ReadFrom(*params))
                   : nullptr;
}

int CLoginManager::RaiseEvent(int request, int event, intptr_t value) {
    TASKINFO task(TASKINFO::kLoginManager, request, event);
    if (m_params) {
        task.params = std::make_unique<EventParams>(*m_params);
    }
    const int answer = FireEvent(&task, value);
    // Each event gets its own copy of the params; changes listeners make to it are written back,
    // so later events see them.
    if (m_params && task.params) {
        *m_params = *task.params;
    }
    return answer;
}
