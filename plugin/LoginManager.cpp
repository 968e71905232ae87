#include "LoginManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AutomationStrings.h"
#include "ConfigFileManager.h"
#include "EventParamsInfo.h"
#include "EventRoutes.h"
#include "FileSyncInfo.h"
#include "LoginInfo.h"
#include "Plugin.h"
#include "PluginApplication.h"
#include "Security/AccountStringCipher.h"
#include "common/Digest.h"
#include "nimbo/Cookies.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "resources/LoginDefaultHead.h"
#include "tasks/AccountRequests.h"
#include "tasks/LoginTaskRecord.h"
#include "tasks/TaskAuthLogin.h"
#include "tasks/TaskCaptcha.h"
#include "tasks/TaskDownloadKey.h"
#include "tasks/TaskEndSession.h"
#include "tasks/TaskHeadShot.h"
#include "tasks/TaskLogin.h"

namespace {

using namespace DovezIduve3;
namespace Id = DovezIduve3::MethodId::LoginManager;
namespace Event = DovezIduve3::MethodId::LoginManagerEvent;
using LoginEvent = EventRoute<ILoginManagerEvent>;

constexpr const char16_t* kUnknownLoginEvent = u"Fire_OnLogin失败，未知的rspid！";

constexpr RequestRoute kRequests[] = {
    {CLoginManager::kRequestCancel, u"Fire_OnCancelLogining失败，未知的rspid！"},
    {CLoginManager::kRequestLoginAuto, kUnknownLoginEvent},
    {CLoginManager::kRequestLoginManual, kUnknownLoginEvent},
    {CLoginManager::kRequestLoginAccount, kUnknownLoginEvent},
    {CLoginManager::kRequestLogout, u"Fire_OnLogout失败，未知的rspid！"},
    {CLoginManager::kRequestEnrol, u"Fire_OnEnrol失败，未知的rspid！"},
    {CLoginManager::kRequestDownloadKey, u"Fire_OnDownloadKey失败，未知的rspid！"},
    {CLoginManager::kRequestUpdateKey, u"Fire_OnUploadKey失败，未知的rspid！"},
};

constexpr LoginEvent kEvents[] = {
    {CLoginManager::kRequestCancel, Event::OnCancelLogining, &ILoginManagerEvent::OnCancelLogining},
    {CLoginManager::kRequestLoginAuto, Event::OnLogin_End, &ILoginManagerEvent::OnLogin_End},
    {CLoginManager::kRequestLoginManual, Event::OnLogin_End, &ILoginManagerEvent::OnLogin_End},
    {CLoginManager::kRequestLoginAccount, Event::OnLogin_End, &ILoginManagerEvent::OnLogin_End},
    {CLoginManager::kRequestLogout, Event::OnLogout_Begin, &ILoginManagerEvent::OnLogout_Begin},
    {CLoginManager::kRequestLogout, Event::OnLogout_End, &ILoginManagerEvent::OnLogout_End},
    {CLoginManager::kRequestEnrol, Event::OnEnrol_End, &ILoginManagerEvent::OnEnrol_End},
    {CLoginManager::kRequestDownloadKey, Event::OnDownloadKey_Begin,
     &ILoginManagerEvent::OnDownloadKey_Begin},
    {CLoginManager::kRequestDownloadKey, Event::OnDownloadKey_End,
     &ILoginManagerEvent::OnDownloadKey_End},
    {CLoginManager::kRequestDownloadKey, Event::OnDownloadKey_Process,
     &ILoginManagerEvent::OnDownloadKey_Process},
    {CLoginManager::kRequestUpdateKey, Event::OnUpdateKey, &ILoginManagerEvent::OnUpdateKey},
};

const EventRoutes<ILoginManagerEvent> kRoutes{
    u"CLoginManager::ProcessEvent失败，TASKINFO为NULL！",
    u"CLoginManagerEventStub失败，未知的reqid！",
    kRequests,
    kEvents,
};

constexpr CallEntry<CLoginManager> kCalls[] = {
    {Id::get_App, kRunCall<&CLoginManager::GetAppImpl>},
    {Id::GetLoginInfo, kRunCall<&CLoginManager::GetLoginInfoImpl>},
    {Id::IsLogined, kRunCall<&CLoginManager::IsLoginedImpl>},
    {Id::CancelLogining, kRunCall<&CLoginManager::CancelLoginingCall>},
    {Id::LoginByAuto, kRunCall<&CLoginManager::LoginByAutoImpl>},
    {Id::LoginByManual, kRunCall<&CLoginManager::LoginByManualImpl>},
    {Id::LoginByAccount, kRunCall<&CLoginManager::LoginByAccountImpl>},
    {Id::LoginByCookie, kRunCall<&CLoginManager::LoginByCookieImpl>},
    {Id::Logout, kRunCall<&CLoginManager::LogoutImpl>},
    {Id::EnrolByManual, kRunCall<&CLoginManager::EnrolByManualImpl>},
    {Id::IsEnhSecurity, kRunCall<&CLoginManager::IsEnhSecurityImpl>},
    {Id::EncryptString, kRunCall<&CLoginManager::EncryptStringImpl>},
    {Id::DecryptString, kRunCall<&CLoginManager::DecryptStringImpl>},
    {Id::SyncLoginWeb, kRunCall<&CLoginManager::SyncLoginWebImpl>},
    {Id::SyncLogoutWeb, kRunCall<&CLoginManager::SyncLogoutWebImpl>},
    {Id::LoadFileSyncInfo, kRunCall<&CLoginManager::LoadFileSyncInfoImpl>},
    {Id::SaveFileSyncInfo, kRunCall<&CLoginManager::SaveFileSyncInfoImpl>},
    {Id::ValidFileSyncInfoByLocalMd5, kRunCall<&CLoginManager::ValidFileSyncInfoByLocalMd5Impl>},
    {Id::UpdateFileSyncInfoByLocalMd5, kRunCall<&CLoginManager::UpdateFileSyncInfoByLocalMd5Impl>},
    {Id::AllocLogoutCode, kRunCall<&CLoginManager::AllocLogoutCodeImpl>},
    {Id::FreeLogoutCode, kRunCall<&CLoginManager::FreeLogoutCodeImpl>},
    {Id::VerifyPassword, kRunCall<&CLoginManager::VerifyPasswordImpl>},
    {Id::IsLoginedEx, kRunCall<&CLoginManager::IsLoginedExImpl>},
};

constexpr int kStatusLoggedOut = 0;
constexpr int kStatusLoggingIn = 1;
constexpr int kStatusLoggedIn = 2;
constexpr int kStatusLoggingOut = 3;

constexpr int kTypePassword = 1;
constexpr int kTypeAuto = 2;
constexpr int kTypeAccount = 4;
constexpr int kTypeCookie = 5;

constexpr int kErrorWrongPassword = 1;
constexpr int kErrorPasswordChanged = 4;
constexpr int kErrorCaptchaNeeded = 5010;
constexpr int kErrorCaptchaWrong = 5011;
constexpr int kErrorNotStarted = 9998;
constexpr int kErrorNoServer = 9999;
constexpr int kErrorCaptchaClosed = 10000;

// The application window's request to download a head picture (a heap std::u16string).
constexpr UINT kMsgDownloadHeadImage = 1128;

// Whether md5 is that of a picture the account server gives accounts that never chose one.
bool IsServerDefaultHead(const std::string& md5) {
    const std::string defaults =
        ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::DefaultHeadPictures);
    size_t start = 0;
    for (;;) {
        const size_t comma = defaults.find(',', start);
        if (defaults.compare(start, comma - start, md5) == 0) {
            return true;
        }
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

constexpr const char16_t* kKeepUntil = u"; expires=Sat, 01-Jan-2031 00:00:00 GMT";
constexpr const char16_t* kExpired = u"=; path=/; expires=Sat, 01-Jan-2000 00:00:00 GMT";

bool NeedsPictureCode(int errorCode) {
    return errorCode == kErrorCaptchaNeeded || errorCode == kErrorCaptchaWrong;
}

// The zid a cookie text carries: what stands between "zid%3D" and the next "%26".
std::u16string ZidOfCookie(const std::u16string& cookie) {
    constexpr std::u16string_view kStart = u"zid%3D";
    const size_t start = cookie.find(kStart);
    if (start == std::u16string::npos) {
        return {};
    }
    const size_t from = start + kStart.size();
    const size_t end = cookie.find(u"%26", from);
    return end == std::u16string::npos ? std::u16string() : cookie.substr(from, end - from);
}

std::filesystem::path FsPath(const std::u16string& path) {
    return std::filesystem::path(nimbo::WideToUtf8(path));
}

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

bool WriteWholeFile(const std::u16string& path, std::string_view bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The root URL of a configured site.
std::u16string RootUrl(ConfigFileManager::Server site) {
    return ConfigFileManager::Instance().ServerAddress(site) + u"/";
}

// A web address as a query value: ':' and '/' escaped.
std::u16string EscapeAddress(const std::u16string& address) {
    std::u16string escaped;
    for (const char16_t c : address) {
        if (c == u':') {
            escaped += u"%3A";
        } else if (c == u'/') {
            escaped += u"%2F";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

CLoginManager::CLoginManager(CPluginApplication* app)
    : CEventsContainer(kLoginManagerTable, app),
      m_adapter(this),
      m_syncEnvironment(app),
      m_syncConfig(m_syncEnvironment, app->GetDataCache()) {}

int CLoginManager::Init() {
    App()->GetBackgroundManager().SetNotificationReceiver(this);
    m_logoutCodes.SetWaitLimit(std::chrono::milliseconds(
        ConfigFileManager::Instance().TimeoutMs(ConfigFileManager::Timeout::LogoutWait)));
    m_adapter.Init();
    App()->GetMainWndManager().SetCommandExecutor(&m_syncConfig);
    LoginByAutoImpl(0, 0, nullptr);
    return 1;
}

// Results still on their way after this are handled as usual; tasks they would start find no
// worker once the background manager has stopped.
void CLoginManager::Exit() {
    if (m_logoutCodes.HasOutstanding()) {
        m_logoutCodes.WaitAtExit();
    }
    // A stop right after a forgetting logout lets its session end first, for a while.
    if (m_sessionEnded.valid()) {
        m_sessionEnded.wait_for(kSessionEndWait);
    }
    m_logoutCodes.Clear();
    m_adapter.Exit();
    App()->GetMainWndManager().SetCommandExecutor(nullptr);
}

void CLoginManager::CheckPendingLogout() {
    if (m_logoutRunning && m_logoutCodes.FinishWaitIfDone()) {
        FinishLogout();
    }
}

void CLoginManager::DispatchMethod(const PluginCall& call) {
    RunByTable(this, call, kCalls);
}

int CLoginManager::ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) {
    return DeliverEvent(kRoutes, listener, task, value);
}

int CLoginManager::LoginStatus() const {
    return App()->GetDataCache().GetAccountState().loginStatus;
}

IApplication* CLoginManager::get_App() {
    return CallForPointer<IApplication*>(Id::get_App);
}
int32_t CLoginManager::GetLoginInfo(ILoginInfo* info) {
    return CallForStatus(Id::GetLoginInfo, info);
}
int32_t CLoginManager::IsLogined() {
    return CallForResult(Id::IsLogined);
}
int32_t CLoginManager::CancelLogining() {
    return CallForResult(Id::CancelLogining);
}
int32_t CLoginManager::LoginByAuto(intptr_t reserved1, intptr_t reserved2,
                                   IEventParamsInfo* params) {
    return CallForResult(Id::LoginByAuto, reserved1, reserved2, params);
}
int32_t CLoginManager::LoginByManual(HWND parent, IPVCUnknown* caller, intptr_t reserved,
                                     IEventParamsInfo* params) {
    return CallForResult(Id::LoginByManual, parent, caller, reserved, params);
}
int32_t CLoginManager::LoginByAccount(const char16_t* userName, const char16_t* password,
                                      intptr_t reserved1, intptr_t reserved2, intptr_t reserved3,
                                      IEventParamsInfo* params) {
    return CallForResult(Id::LoginByAccount, userName, password, reserved1, reserved2, reserved3,
                         params);
}
int32_t CLoginManager::LoginByCookie(const char16_t* userName, const char16_t* cookie,
                                     int32_t accountType, intptr_t reserved1, intptr_t reserved2,
                                     IEventParamsInfo* params) {
    return CallForResult(Id::LoginByCookie, userName, cookie, accountType, reserved1, reserved2,
                         params);
}
int32_t CLoginManager::Logout(HWND parent, intptr_t reserved, IEventParamsInfo* params) {
    return CallForResult(Id::Logout, parent, reserved, params);
}
int32_t CLoginManager::EnrolByManual(HWND parent, IPVCUnknown* caller, intptr_t reserved,
                                     IEventParamsInfo* params) {
    return CallForResult(Id::EnrolByManual, parent, caller, reserved, params);
}
int32_t CLoginManager::IsEnhSecurity() {
    return CallForResult(Id::IsEnhSecurity);
}
int32_t CLoginManager::EncryptString(const char16_t* context, const char16_t* plainText,
                                     BSTR* encrypted) {
    return CallForResult(Id::EncryptString, context, plainText, encrypted);
}
int32_t CLoginManager::DecryptString(const char16_t* context, const char16_t* encryptedText,
                                     BSTR* plainText) {
    return CallForResult(Id::DecryptString, context, encryptedText, plainText);
}
int32_t CLoginManager::SyncLoginWeb() {
    return CallForStatus(Id::SyncLoginWeb);
}
int32_t CLoginManager::SyncLogoutWeb() {
    return CallForStatus(Id::SyncLogoutWeb);
}
int32_t CLoginManager::LoadFileSyncInfo(int32_t fileType, IFileSyncInfo* info) {
    return CallForResult(Id::LoadFileSyncInfo, fileType, info);
}
int32_t CLoginManager::SaveFileSyncInfo(int32_t fileType, IFileSyncInfo* info) {
    return CallForResult(Id::SaveFileSyncInfo, fileType, info);
}
int32_t CLoginManager::ValidFileSyncInfoByLocalMd5(int32_t fileType, const char16_t* filePath) {
    return CallForResult(Id::ValidFileSyncInfoByLocalMd5, fileType, filePath);
}
int32_t CLoginManager::UpdateFileSyncInfoByLocalMd5(int32_t fileType, const char16_t* filePath) {
    return CallForResult(Id::UpdateFileSyncInfoByLocalMd5, fileType, filePath);
}
int32_t CLoginManager::AllocLogoutCode() {
    return CallForResult(Id::AllocLogoutCode);
}
int32_t CLoginManager::FreeLogoutCode(int32_t code) {
    return CallForStatus(Id::FreeLogoutCode, code);
}
int32_t CLoginManager::VerifyPassword() {
    return CallForStatus(Id::VerifyPassword);
}
int32_t CLoginManager::IsLoginedEx() {
    return CallForResult(Id::IsLoginedEx);
}

// The managers hand out the application that owns them.
IApplication* CLoginManager::GetAppImpl() {
    return App();
}

int32_t CLoginManager::IsLoginedImpl() const {
    return LoginStatus() == 2 ? 1 : 0;
}

int32_t CLoginManager::IsLoginedExImpl() const {
    const int status = LoginStatus();
    return status == 2 || status == 3 ? 1 : 0;
}

// The host's cancel is carried to the dispatcher, which answers the method number and leaves a
// running login alone; the login window cancels through CancelLoginingImpl.
int32_t CLoginManager::CancelLoginingCall() {
    return Id::CancelLogining;
}

int32_t CLoginManager::CancelLoginingImpl() {
    Cancel();
    return 1;
}

// The cached account, whoever asks; 1 while it is logged in or logging out.
int32_t CLoginManager::GetLoginInfoImpl(ILoginInfo* info) {
    if (info != nullptr) {
        CLoginInfo::WriteTo(App()->GetDataCache().GetLoginInfo(), *info);
    }
    return IsLoginedExImpl();
}

int32_t CLoginManager::LoginByAutoImpl(intptr_t, intptr_t, IEventParamsInfo* params) {
    if (LoginStatus() != kStatusLoggedOut) {
        return 0;
    }
    LoginResultInfo saved;
    App()->GetLoginInfoStore().LoadLoginInfo(saved, true);
    if (saved.isAuto == 0 || saved.qt.empty()) {
        StoreAsLoggedOut(saved, false, false);
        return 1;
    }
    StoreAsLoggedIn(saved);
    SetCurrentParams(params);
    return StartCookieLogin(App()->GetDataCache().GetLoginInfo(), kTypeAuto);
}

// The login window comes with the user interface; until then the call answers 1 and shows nothing.
int32_t CLoginManager::LoginByManualImpl(HWND, IPVCUnknown*, intptr_t, IEventParamsInfo* params) {
    SetCurrentParams(params);
    return 1;
}

int32_t CLoginManager::LoginByAccountImpl(const char16_t* userName, const char16_t* password,
                                          intptr_t, intptr_t, intptr_t, IEventParamsInfo* params) {
    if (LoginStatus() != kStatusLoggedOut) {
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
    if (LoginStatus() != kStatusLoggedOut) {
        return 0;
    }
    SetCurrentParams(params);
    LoginResultInfo record;
    record.userName = userName != nullptr ? userName : u"";
    record.nickName = record.userName;
    record.qt = cookie != nullptr ? cookie : u"";
    record.accountType = accountType;
    record.loginType = kTypeCookie;
    record.orbZid = ZidOfCookie(record.qt);
    return StartCookieLogin(record, kTypeCookie);
}

// With a parent window the user confirms first; a logout started from inside goes on at once
// and keeps the saved cookies.
// A logout without a window asks nobody; its caller may ask for the cookies to be forgotten with
// the parameter "ClearSavedPassword" = "1", as the confirmation's check box does.
bool CLoginManager::AsksToForgetCookies(IEventParamsInfo* params) {
    BSTR value = nullptr;
    if (params == nullptr || params->get_KeyValue(kClearSavedPasswordKey, &value) != 1) {
        return false;
    }
    return TakeBstr(value) == u"1";
}

int32_t CLoginManager::LogoutImpl(HWND parent, intptr_t, IEventParamsInfo* params) {
    if (LoginStatus() != kStatusLoggedIn) {
        return 0;
    }
    SetCurrentParams(params);
    App()->GetDataCache().SetLoginStatus(kStatusLoggingOut);
    if (parent == nullptr) {
        m_forgetCookiesOnLogout = AsksToForgetCookies(params);
        BeginLogoutWait();
        return 1;
    }
    bool forgetCookies = false;
    const int answer = m_dialogs != nullptr ? m_dialogs->ConfirmLogout(parent, forgetCookies) : 0;
    if (answer != 1) {
        App()->GetDataCache().SetLoginStatus(kStatusLoggedIn);
        return answer;
    }
    m_forgetCookiesOnLogout = forgetCookies;
    BeginLogoutWait();
    return answer;
}

// The registration page comes with the user interface; until then the call answers 1 and shows
// nothing.
int32_t CLoginManager::EnrolByManualImpl(HWND, IPVCUnknown*, intptr_t, IEventParamsInfo* params) {
    SetCurrentParams(params);
    return 1;
}

int32_t CLoginManager::IsEnhSecurityImpl() {
    return App()->GetDataCache().GetAccountKey().empty() ? 0 : 1;
}

int32_t CLoginManager::EncryptStringImpl(const char16_t* context, const char16_t* plainText,
                                         BSTR* encrypted) {
    const CAccountStringCipher cipher(
        App()->GetDataCache(),
        ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::Base64Alphabet));
    return cipher.EncryptString(context, plainText, encrypted);
}

int32_t CLoginManager::DecryptStringImpl(const char16_t* context, const char16_t* encryptedText,
                                         BSTR* plainText) {
    const CAccountStringCipher cipher(
        App()->GetDataCache(),
        ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::Base64Alphabet));
    return cipher.DecryptString(context, encryptedText, plainText);
}

// Carries the session to the account web site: T marked as a client login ("a%3D1"), then T and
// Q set for the account web domain, and the site's logout mark removed.
int32_t CLoginManager::SyncLoginWebImpl() {
    if (App()->GetLoginInfoStore().GetSyncLoginWeb() == 0) {
        return 0;
    }
    const LoginResultInfo account = App()->GetDataCache().GetLoginInfo();
    std::u16string t = account.t;
    if (t.empty() || account.q.empty()) {
        return 0;
    }
    if (t.back() == u'0') {
        t.back() = u'1';
    }
    constexpr std::u16string_view kMarker = u"a%3D";
    const size_t marker = t.find(kMarker);
    if (marker == std::u16string::npos) {
        return 0;
    }
    const size_t flag = marker + kMarker.size();
    if (flag >= t.size() || t[flag] != u'1') {
        t.resize(flag);
        t += u'1';
    }
    const std::u16string domain = ConfigFileManager::Instance().AccountWebDomain();
    const std::u16string site = RootUrl(ConfigFileManager::Server::AccountWebSite);
    const std::u16string attributes = u";path=/;domain=" + domain + u";" + kKeepUntil;
    InternetSetCookieW(site.c_str(), nullptr, (u"T=" + t + attributes).c_str());
    InternetSetCookieW(site.c_str(), nullptr, (u"Q=" + account.q + attributes).c_str());
    DeleteWebCookie(kWebLogoutCookie);
    return 1;
}

int32_t CLoginManager::SyncLogoutWebImpl() {
    if (App()->GetLoginInfoStore().GetSyncLoginWeb() == 0) {
        return 0;
    }
    DeleteWebCookie(u"T");
    DeleteWebCookie(u"Q");
    return 1;
}

// Deletes the cookie on the account web site and the user-centre site, with the pseudo cookie
// that tells a second cookie store of the browser to drop it too.
void CLoginManager::DeleteWebCookie(const std::u16string& name) const {
    for (const auto site :
         {ConfigFileManager::Server::AccountWebSite, ConfigFileManager::Server::UserCenterSite}) {
        const std::u16string url = RootUrl(site);
        InternetSetCookieW(url.c_str(), nullptr, (name + kExpired).c_str());
        InternetSetCookieW(url.c_str(), nullptr,
                           (u"hxcookie{" + name + u"}=hexane_client_delete").c_str());
    }
}

// The bookkeeping belongs to the current account; without one (logged out or logging in) nothing
// is read or kept.
int32_t CLoginManager::LoadFileSyncInfoImpl(int32_t fileType, IFileSyncInfo* info) {
    if (info == nullptr || !App()->GetDataCache().IsLoginedEx()) {
        return 0;
    }
    CFileSyncInfo::WriteTo(CurrentFileSyncStore().Load(fileType), *info);
    return 1;
}
int32_t CLoginManager::SaveFileSyncInfoImpl(int32_t fileType, IFileSyncInfo* info) {
    if (info == nullptr || !App()->GetDataCache().IsLoginedEx()) {
        return 0;
    }
    return CurrentFileSyncStore().Save(fileType, CFileSyncInfo::ReadFrom(*info)) ? 1 : 0;
}
int32_t CLoginManager::ValidFileSyncInfoByLocalMd5Impl(int32_t fileType, const char16_t* filePath) {
    return filePath != nullptr ? CurrentFileSyncStore().ValidByLocalMd5(fileType, filePath) : 0;
}
int32_t CLoginManager::UpdateFileSyncInfoByLocalMd5Impl(int32_t fileType,
                                                        const char16_t* filePath) {
    if (filePath != nullptr) {
        CurrentFileSyncStore().UpdateByLocalMd5(fileType, filePath);
    }
    return 0;
}

CFileSyncStore CLoginManager::CurrentFileSyncStore() const {
    return CFileSyncStore(App()->GetDataCache().GetAppUserDataPath());
}

int32_t CLoginManager::AllocLogoutCodeImpl() {
    return m_logoutCodes.Alloc();
}

int32_t CLoginManager::FreeLogoutCodeImpl(int32_t code) {
    m_logoutCodes.Free(code);
    return 0;
}

int32_t CLoginManager::VerifyPasswordImpl() {
    LoginResultInfo account = App()->GetDataCache().GetLoginInfo();
    account.errorCode = kErrorPasswordChanged;
    RequestPassword(account);
    return 0;
}

void CLoginManager::Login(const LoginResultInfo& record, intptr_t requester) {
    if (IsLoginedImpl() != 0) {
        m_pendingLogin = PendingLogin{record, requester, false};
        LogoutImpl(nullptr, 0, nullptr);
        return;
    }
    if (record.accountType != 1) {
        OpenPartnerSignIn(record.accountType);
        return;
    }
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
    for (auto& [record, cancelled] : m_runningLogins) {
        cancelled = true;
    }
    if (m_logoutRunning && m_pendingLogin) {
        m_pendingLogin->cancelled = true;
    }
}

void CLoginManager::NewPictureCode(LoginTaskRecord* record) {
    StartPictureCode(std::unique_ptr<LoginTaskRecord>(record));
}

// The partner's sign-in page on the account web site, which returns to the browser application
// site's page of that partner.
void CLoginManager::OpenPartnerSignIn(int accountType) {
    const char16_t* partner = nullptr;
    const char16_t* page = nullptr;
    switch (accountType) {
        case 2:
            partner = u"Sina";
            page = u"applogin/sina";
            break;
        case 3:
            partner = u"RenRen";
            page = u"applogin/RenRen";
            break;
        case 5:
            partner = u"Fetion";
            page = u"applogin/fetion";
            break;
        default:
            break;
    }
    std::u16string address;
    if (partner != nullptr) {
        const ConfigFileManager& config = ConfigFileManager::Instance();
        address =
            config.ServerAddress(ConfigFileManager::Server::AccountWebSite) +
            u"/oauth/loginByOauth?c=" + partner + u"&f=nimbo&destUrl=" +
            EscapeAddress(config.ServerAddress(ConfigFileManager::Server::AppSite) + u"/" + page) +
            u"&r=" + nimbo::Utf8ToWide(std::to_string(GetTickCount()));
    }
    SyncLoginWebImpl();
    CPlugin::HostTables().OpenUrl(0, address.c_str(), 0);
}

int CLoginManager::StartManualLogin(LoginResultInfo record, int loginType, intptr_t requester) {
    App()->GetDataCache().SetLoginStatus(kStatusLoggingIn);
    record.loginType = loginType;
    auto task = std::make_unique<LoginTaskRecord>(record);
    task->requester = requester;
    task->secure = 1;
    task->mode = LoginTaskRecord::kModeLogin;
    task->loginInfo.successMark = 2;
    if (StartTask(std::make_unique<CTaskLogin>(std::move(task)))) {
        return 1;
    }
    record.errorCode = kErrorNotStarted;
    LoginEnd(record);
    return 0;
}

int CLoginManager::StartCookieLogin(LoginResultInfo record, int loginType) {
    record.loginType = loginType;
    if (loginType != kTypeAuto) {
        App()->GetDataCache().SetLoginStatus(kStatusLoggingIn);
    }
    auto task = std::make_unique<LoginTaskRecord>(record);
    // The cached account may still carry the outcome of its last exchange.
    task->loginInfo.successMark = 0;
    task->loginInfo.errorCode = 0;
    task->secure = 0;
    const LoginTaskRecord* key = task.get();
    m_runningLogins[key] = false;
    if (StartTask(std::make_unique<CTaskAuthLogin>(std::move(task), MachineParams()))) {
        return 1;
    }
    m_runningLogins.erase(key);
    record.errorCode = kErrorNotStarted;
    LoginEnd(record);
    return 0;
}

void CLoginManager::StartEnrol(const std::u16string& email, const std::u16string& password,
                               intptr_t requester) {
    auto task = std::make_unique<LoginTaskRecord>();
    task->loginInfo.userName = email;
    task->loginInfo.password = password;
    task->requester = requester;
    task->mode = LoginTaskRecord::kModeRegister;
    task->loginInfo.errorCode = kErrorCaptchaClosed;
    task->loginInfo.errorMessage.clear();
    App()->GetDataCache().SetLastErrorCode(kErrorCaptchaClosed);
    if (!StartTask(std::make_unique<CTaskLogin>(std::move(task)))) {
        App()->GetDataCache().SetLastErrorCode(kErrorNotStarted);
        RaiseEvent(kRequestEnrol, Event::OnEnrol_End, 0);
    }
}

void CLoginManager::StartPictureCode(std::unique_ptr<LoginTaskRecord> record) {
    record->loginInfo.errorCode = 0;
    App()->GetDataCache().SetLastErrorCode(0);
    record->SetPicture(nullptr, 0);
    LoginResultInfo info = record->loginInfo;
    const int mode = record->mode;
    if (StartTask(std::make_unique<CTaskCaptcha>(std::move(record), MachineParams()))) {
        return;
    }
    info.errorCode = kErrorNotStarted;
    App()->GetDataCache().SetLastErrorCode(kErrorNotStarted);
    if (mode == LoginTaskRecord::kModeLogin) {
        LoginEnd(info);
    } else {
        RaiseEvent(kRequestEnrol, Event::OnEnrol_End, 0);
    }
}

bool CLoginManager::StartTask(std::unique_ptr<CTask> task) {
    CWorkerThread* worker = App()->GetBackgroundManager().GetAccountWorker();
    if (worker == nullptr) {
        return false;
    }
    worker->Enqueue(std::move(task));
    return true;
}

std::u16string CLoginManager::MachineParams() const {
    return BuildMachineParams(App()->GetDataCache().GetVersions());
}

void CLoginManager::OnLoginNotification(int type, intptr_t data) {
    auto record = [data] {
        return std::unique_ptr<LoginTaskRecord>(reinterpret_cast<LoginTaskRecord*>(data));
    };
    switch (type) {
        case CBackgroundManager::kNotifyAccountKey:
            OnAccountKey(data);
            break;
        case CBackgroundManager::kNotifyCaptcha:
            OnPictureCode(record());
            break;
        case CBackgroundManager::kNotifyCookieCheck:
            OnCookieCheck(record());
            break;
        case CBackgroundManager::kNotifyEnrol:
            OnEnrolResult(record());
            break;
        case CBackgroundManager::kNotifyHeadImage:
            if (data == 1) {
                CheckHeadPicture(App()->GetDataCache().GetHeadImagePath());
            }
            break;
        case CBackgroundManager::kNotifyLoginInvalid:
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
    std::unique_ptr<CDataCacheInfo::ServerState> state(
        reinterpret_cast<CDataCacheInfo::ServerState*>(record));
    if (state) {
        App()->GetDataCache().SetServerState(*state);
    }
}

void CLoginManager::ForwardToApi(const std::u16string& text) {
    RequestHeadPictureDownload(text);
}

// A network test that got through (and any login result) ends the sync configuration's wait for
// the network.
void CLoginManager::RefreshSyncState(bool hasData) {
    if (hasData) {
        m_syncConfig.OnNetworkTestResult(1);
    }
}

bool CLoginManager::TakeCancelledLogin(void* loginTaskRecord) {
    const auto found = m_runningLogins.find(static_cast<const LoginTaskRecord*>(loginTaskRecord));
    if (found == m_runningLogins.end() || !found->second) {
        return false;
    }
    m_runningLogins.erase(found);
    RaiseEvent(kRequestCancel, Event::OnCancelLogining, 0);
    return true;
}

void CLoginManager::StoreCachedAsLoggedOut() {
    StoreAsLoggedOut(App()->GetDataCache().GetLoginInfo(), false, false);
}

void CLoginManager::OnAccountKey(intptr_t data) {
    const std::unique_ptr<std::string> key(reinterpret_cast<std::string*>(data));
    if (key) {
        App()->GetDataCache().SetAccountKey(*key);
    }
    RaiseEvent(kRequestUpdateKey, Event::OnUpdateKey, key ? 1 : 0);
}

void CLoginManager::OnPictureCode(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    if (record->loginInfo.errorCode == 0 && record->requester != 0) {
        const int answer =
            m_dialogs != nullptr ? m_dialogs->PictureCode(record->requester, *record) : 0;
        record->SetPicture(nullptr, 0);
        if (answer == 1) {
            ResendWithPictureCode(std::move(record));
            return;
        }
        if (answer == 2) {
            record.release();  // the window holds it until it asks for the next picture
            return;
        }
        record->loginInfo.errorCode = kErrorCaptchaClosed;
        App()->GetDataCache().SetLastErrorCode(kErrorCaptchaClosed);
    }
    EndWithoutPictureCode(std::move(record));
}

void CLoginManager::ResendWithPictureCode(std::unique_ptr<LoginTaskRecord> record) {
    if (record->mode == LoginTaskRecord::kModeLogin) {
        record->loginInfo.successMark = 2;
    } else {
        record->loginInfo.errorCode = kErrorCaptchaClosed;
        record->loginInfo.errorMessage.clear();
    }
    LoginResultInfo info = record->loginInfo;
    const int mode = record->mode;
    if (StartTask(std::make_unique<CTaskLogin>(std::move(record)))) {
        return;
    }
    auto failed = std::make_unique<LoginTaskRecord>(info);
    failed->mode = mode;
    failed->loginInfo.errorCode = kErrorNotStarted;
    EndWithoutPictureCode(std::move(failed));
}

void CLoginManager::EndWithoutPictureCode(std::unique_ptr<LoginTaskRecord> record) {
    if (record->mode == LoginTaskRecord::kModeLogin) {
        LoginEnd(record->loginInfo);
    } else {
        RaiseEvent(kRequestEnrol, Event::OnEnrol_End, 0);
    }
}

void CLoginManager::OnCookieCheck(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    const auto running = m_runningLogins.find(record.get());
    const bool cancelled = running != m_runningLogins.end() && running->second;
    if (running != m_runningLogins.end()) {
        m_runningLogins.erase(running);
    }
    if (cancelled) {
        RaiseEvent(kRequestCancel, Event::OnCancelLogining, 0);
        return;
    }
    LoginResultInfo& info = record->loginInfo;
    bool newPictureUrl = false;
    if (info.errorCode == 0) {
        info.successMark = 1;
        if (!record->headPictureUrl.empty() && record->headPictureUrl != info.userHeadUrl) {
            info.userHeadUrl = record->headPictureUrl;
            newPictureUrl = true;
        }
    }
    LoginEnd(info);
    if (info.errorCode != 0) {
        return;
    }
    if (newPictureUrl) {
        RequestHeadPictureDownload(info.userHeadUrl);
    } else if (!std::filesystem::exists(FsPath(App()->GetDataCache().GetHeadImagePath()))) {
        StartTask(
            std::make_unique<CTaskHeadShot>(App()->GetDataCache().GetLoginInfo(), MachineParams()));
    }
}

void CLoginManager::OnEnrolResult(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    const int errorCode = record->loginInfo.errorCode;
    if (NeedsPictureCode(errorCode)) {
        StartPictureCode(std::move(record));
        return;
    }
    App()->GetDataCache().SetLastErrorCode(errorCode);
    RaiseEvent(kRequestEnrol, Event::OnEnrol_End, errorCode == 0 ? 1 : 0);
    if (errorCode == 0) {
        record.release();  // the same record arrives again as the login result
    }
}

void CLoginManager::OnLoginResult(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    if (NeedsPictureCode(record->loginInfo.errorCode)) {
        StartPictureCode(std::move(record));
        return;
    }
    if (record->loginInfo.errorCode == 0) {
        record->loginInfo.successMark = 1;
    }
    const std::u16string pictureUrl = record->headPictureUrl;
    const LoginResultInfo info = record->loginInfo;
    record.reset();
    LoginEnd(info);
    if (info.errorCode == 0 && !pictureUrl.empty()) {
        RequestHeadPictureDownload(pictureUrl);
    }
}

// An automatic login that did not reach the server keeps the saved account logged in.
void CLoginManager::LoginEnd(LoginResultInfo info) {
    const bool success =
        info.successMark == 1 || (info.loginType == kTypeAuto && info.errorCode == kErrorNoServer);
    if (!success && info.loginType == kTypeAuto && RequestPassword(info)) {
        return;
    }
    if (success) {
        StoreAsLoggedIn(info);
        App()->GetLoginInfoStore().SaveLastLoginTime();
        SyncLoginWebImpl();
        App()->GetOrbNotifyEvent().RequestRecordCopy(App()->GetDataCache().GetLoginInfo());
        RaiseEvent(kRequestLoginManual, Event::OnLogin_End, 1);
        m_passwordAsked = false;
        TaskEventTemplate events{TASKINFO::kLoginManager, kRequestDownloadKey, 0,
                                 m_params ? *m_params : EventParams()};
        StartTask(std::make_unique<CTaskDownloadKey>(App()->GetDataCache().GetLoginInfo(),
                                                     std::move(events)));
    } else {
        StoreAsLoggedOut(info, false, false);
        RaiseEvent(kRequestLoginManual, Event::OnLogin_End, 0);
    }
    m_syncConfig.Refresh();
}

// Asked when the server no longer takes the saved password (1), or the account's password
// changed (4) while it is logged in and the plug-in keeps running. The guard keeps the modal
// window from being opened again from inside its own message loop.
bool CLoginManager::RequestPassword(const LoginResultInfo& info) {
    static bool asking = false;
    if (asking) {
        return false;
    }
    const int status = LoginStatus();
    const bool allowed = info.errorCode == kErrorWrongPassword ||
                         (info.errorCode == kErrorPasswordChanged && status != kStatusLoggedOut &&
                          status != kStatusLoggingOut && !App()->IsExiting());
    bool confirmed = false;
    if (allowed) {
        asking = true;
        LoginResultInfo account = App()->GetDataCache().GetLoginInfo();
        account.isSavePass = 0;
        account.qt.clear();
        account.q.clear();
        account.t.clear();
        App()->GetDataCache().SetLoginInfo(account);
        App()->GetLoginInfoStore().SaveLoginInfo(account, true);
        m_passwordAsked = true;
        confirmed = m_dialogs != nullptr && m_dialogs->VerifyPassword(info) == 1;
        asking = false;
    }
    if (!confirmed) {
        StoreAsLoggedOut(App()->GetDataCache().GetLoginInfo(), false, false);
    }
    return confirmed;
}

// The account's section is written afresh, so keys an earlier version left in it go.
void CLoginManager::StoreAsLoggedIn(LoginResultInfo info) {
    CLoginInfoStore& store = App()->GetLoginInfoStore();
    store.ChooseAccountDataFolder(info, true);
    info.loginStatus = kStatusLoggedIn;
    App()->GetDataCache().SetLoginInfo(info);
    store.DeleteLoginInfo(info.orbZid, false);
    if (store.SaveLoginInfo(info, true) == 0) {
        DIAG_LOG(2, u"CLoginManager::StoreAsLoggedIn失败，无法保存登录信息！");
    }
    CPlugin::PushAccountState(true, true);
}

// The saved account keeps its cookies unless asked; the cache forgets them with the account key.
void CLoginManager::StoreAsLoggedOut(LoginResultInfo info, bool clearAuto, bool forgetPassword) {
    info.loginStatus = kStatusLoggedOut;
    if (clearAuto) {
        info.isAuto = 0;
    }
    if (forgetPassword) {
        info.isSavePass = 0;
        info.qt.clear();
        info.q.clear();
        info.t.clear();
    }
    App()->GetDataCache().SetLoginInfo(info);
    App()->GetDataCache().SetLoginStatus(kStatusLoggedOut);
    if (App()->GetLoginInfoStore().SaveLoginInfo(info, true) == 0) {
        DIAG_LOG(2, u"CLoginManager::StoreAsLoggedOut失败，无法保存登录信息！");
    }
    m_params.reset();
    CPlugin::PushAccountState(true, true);
}

void CLoginManager::BeginLogoutWait() {
    m_logoutRunning = true;
    m_logoutCodes.StartWait();
    if (RaiseEvent(kRequestLogout, Event::OnLogout_Begin, 0) != 0) {
        m_logoutCodes.Clear();
        FinishLogout();
    }
}

void CLoginManager::FinishLogout() {
    m_logoutRunning = false;
    const LoginResultInfo account = App()->GetDataCache().GetLoginInfo();
    StoreAsLoggedOut(account, true, m_forgetCookiesOnLogout);
    if (m_forgetCookiesOnLogout && !account.qt.empty()) {
        // Forgotten here, the cookies end their session on the server too.
        auto endSession = std::make_unique<CTaskEndSession>(account.qt);
        m_sessionEnded = endSession->Done();
        StartTask(std::move(endSession));
    }
    m_forgetCookiesOnLogout = false;
    RaiseEvent(kRequestLogout, Event::OnLogout_End, 1);
    m_syncConfig.Refresh();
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

// The API object downloads the picture when the application's window hands it the request.
void CLoginManager::RequestHeadPictureDownload(const std::u16string& url) {
    if (url.empty()) {
        return;
    }
    auto copy = std::make_unique<std::u16string>(url);
    if (PostMessageW(App()->GetMsgWnd().GetHwnd(), kMsgDownloadHeadImage,
                     reinterpret_cast<WPARAM>(copy.get()), 0)) {
        copy.release();
    }
}

void CLoginManager::CheckHeadPicture(const std::u16string& file) {
    if (IsLoginedExImpl() == 0) {
        return;
    }
    std::string bytes;
    if (ReadWholeFile(file, bytes)) {
        const std::u16string headPath = App()->GetDataCache().GetHeadImagePath();
        if (IsServerDefaultHead(CDigest::Md5Hex(bytes))) {
            std::error_code error;
            std::filesystem::remove(FsPath(file), error);
            WriteWholeFile(file, LoginDefaultHeadPng());
        } else if (file != headPath) {
            std::error_code error;
            std::filesystem::copy_file(FsPath(file), FsPath(headPath),
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
    }
    CPlugin::PushAccountState(true, true);
}

void CLoginManager::SetCurrentParams(IEventParamsInfo* params) {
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
    if (m_params && task.params) {
        *m_params = *task.params;
    }
    return answer;
}
