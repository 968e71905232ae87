#include "LoginManager.h"

#include "EventRoutes.h"
#include "PluginApplication.h"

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

}  // namespace

CLoginManager::CLoginManager(CPluginApplication* app) : CEventsContainer(kLoginManagerTable, app) {}

int CLoginManager::Init() {
    return 1;
}

void CLoginManager::Exit() {}

void CLoginManager::CheckPendingLogout() {}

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
    return 1;
}

int32_t CLoginManager::GetLoginInfoImpl(ILoginInfo*) {
    return 0;
}
int32_t CLoginManager::LoginByAutoImpl(intptr_t, intptr_t, IEventParamsInfo*) {
    return 0;
}
int32_t CLoginManager::LoginByManualImpl(HWND, IPVCUnknown*, intptr_t, IEventParamsInfo*) {
    return 0;
}
int32_t CLoginManager::LoginByAccountImpl(const char16_t*, const char16_t*, intptr_t, intptr_t,
                                          intptr_t, IEventParamsInfo*) {
    return 0;
}
int32_t CLoginManager::LoginByCookieImpl(const char16_t*, const char16_t*, int32_t, intptr_t,
                                         intptr_t, IEventParamsInfo*) {
    return 0;
}
int32_t CLoginManager::LogoutImpl(HWND, intptr_t, IEventParamsInfo*) {
    return 0;
}
int32_t CLoginManager::EnrolByManualImpl(HWND, IPVCUnknown*, intptr_t, IEventParamsInfo*) {
    return 0;
}
int32_t CLoginManager::IsEnhSecurityImpl() {
    return 0;
}
int32_t CLoginManager::EncryptStringImpl(const char16_t*, const char16_t*, BSTR*) {
    return 0;
}
int32_t CLoginManager::DecryptStringImpl(const char16_t*, const char16_t*, BSTR*) {
    return 0;
}
int32_t CLoginManager::SyncLoginWebImpl() {
    return 0;
}
int32_t CLoginManager::SyncLogoutWebImpl() {
    return 0;
}
int32_t CLoginManager::LoadFileSyncInfoImpl(int32_t, IFileSyncInfo*) {
    return 0;
}
int32_t CLoginManager::SaveFileSyncInfoImpl(int32_t, IFileSyncInfo*) {
    return 0;
}
int32_t CLoginManager::ValidFileSyncInfoByLocalMd5Impl(int32_t, const char16_t*) {
    return 0;
}
int32_t CLoginManager::UpdateFileSyncInfoByLocalMd5Impl(int32_t, const char16_t*) {
    return 0;
}
int32_t CLoginManager::AllocLogoutCodeImpl() {
    return 0;
}
int32_t CLoginManager::FreeLogoutCodeImpl(int32_t) {
    return 0;
}
int32_t CLoginManager::VerifyPasswordImpl() {
    return 0;
}
