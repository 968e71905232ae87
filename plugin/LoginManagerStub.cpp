/*
 * Routes the ILoginManager interface through tables. Each stub hands its method id and arguments
 * to CallForResult, CallForStatus or CallForPointer, and on the user-interface thread
 * DispatchMethod looks the id up in kCalls and runs the matching Impl of the derived class. Events
 * go to listeners through ProcessEvent, which gives kRoutes to DeliverEvent. kRequests pairs each
 * request number with a text, and kEvents pairs a request and an event id with the
 * ILoginManagerEvent method to call. A new method needs a stub, an Impl and a kCalls row; a new
 * event needs a kEvents row.
 */
#include "LoginManagerStub.h"

#include "automation/LoginInfo.h"
#include "dispatch/EventRoutes.h"

namespace {

using namespace DovezIduve3;
namespace Id = DovezIduve3::MethodId::LoginManager;
namespace Event = DovezIduve3::MethodId::LoginManagerEvent;
using LoginEvent = EventRoute<ILoginManagerEvent>;

// Shared by the three login requests (auto, manual and account), so all three carry the same text.
constexpr const char16_t* kUnknownLoginEvent = u"Fire_OnLogin失败，未知的rspid！";

// Each Request enumerator of the header appears here once, eight rows in all. The login rows share
// kUnknownLoginEvent and every other row has its own text.
constexpr RequestRoute kRequests[] = {
    {CLoginManagerStub::kRequestCancel, u"Fire_OnCancelLogining失败，未知的rspid！"},
    {CLoginManagerStub::kRequestLoginAuto, kUnknownLoginEvent},
    {CLoginManagerStub::kRequestLoginManual, kUnknownLoginEvent},
    {CLoginManagerStub::kRequestLoginAccount, kUnknownLoginEvent},
    {CLoginManagerStub::kRequestLogout, u"Fire_OnLogout失败，未知的rspid！"},
    {CLoginManagerStub::kRequestEnrol, u"Fire_OnEnrol失败，未知的rspid！"},
    {CLoginManagerStub::kRequestDownloadKey, u"Fire_OnDownloadKey失败，未知的rspid！"},
    {CLoginManagerStub::kRequestUpdateKey, u"Fire_OnUploadKey失败，未知的rspid！"},
};

// Keyed by the request and the event id together, so one request can raise several events. The
// three login requests all end in OnLogin_End, logout has a begin row and an end row, and key
// download has begin, end and process rows. Each row names the listener method called for it.
constexpr LoginEvent kEvents[] = {
    {CLoginManagerStub::kRequestCancel, Event::OnCancelLogining,
     &ILoginManagerEvent::OnCancelLogining},
    {CLoginManagerStub::kRequestLoginAuto, Event::OnLogin_End, &ILoginManagerEvent::OnLogin_End},
    {CLoginManagerStub::kRequestLoginManual, Event::OnLogin_End, &ILoginManagerEvent::OnLogin_End},
    {CLoginManagerStub::kRequestLoginAccount, Event::OnLogin_End, &ILoginManagerEvent::OnLogin_End},
    {CLoginManagerStub::kRequestLogout, Event::OnLogout_Begin, &ILoginManagerEvent::OnLogout_Begin},
    {CLoginManagerStub::kRequestLogout, Event::OnLogout_End, &ILoginManagerEvent::OnLogout_End},
    {CLoginManagerStub::kRequestEnrol, Event::OnEnrol_End, &ILoginManagerEvent::OnEnrol_End},
    {CLoginManagerStub::kRequestDownloadKey, Event::OnDownloadKey_Begin,
     &ILoginManagerEvent::OnDownloadKey_Begin},
    {CLoginManagerStub::kRequestDownloadKey, Event::OnDownloadKey_End,
     &ILoginManagerEvent::OnDownloadKey_End},
    {CLoginManagerStub::kRequestDownloadKey, Event::OnDownloadKey_Process,
     &ILoginManagerEvent::OnDownloadKey_Process},
    {CLoginManagerStub::kRequestUpdateKey, Event::OnUpdateKey, &ILoginManagerEvent::OnUpdateKey},
};

// Built at static initialisation from the two texts and both tables. Unlike the tables it refers
// to, it is not constexpr.
const EventRoutes<ILoginManagerEvent> kRoutes{
    u"CLoginManager::ProcessEvent失败，TASKINFO为NULL！",
    u"CLoginManagerEventStub失败，未知的reqid！",
    kRequests,
    kEvents,
};

// Maps each interface method id to the member it runs, with kRunCall instantiated once for each
// member. CancelLogining runs CancelLoginingCall, not the login window's CancelLoginingImpl that
// CLoginManager declares separately.
constexpr CallEntry<CLoginManagerStub> kCalls[] = {
    {Id::get_App, kRunCall<&CLoginManagerStub::GetAppImpl>},
    {Id::GetLoginInfo, kRunCall<&CLoginManagerStub::GetLoginInfoImpl>},
    {Id::IsLogined, kRunCall<&CLoginManagerStub::IsLoginedImpl>},
    {Id::CancelLogining, kRunCall<&CLoginManagerStub::CancelLoginingCall>},
    {Id::LoginByAuto, kRunCall<&CLoginManagerStub::LoginByAutoImpl>},
    {Id::LoginByManual, kRunCall<&CLoginManagerStub::LoginByManualImpl>},
    {Id::LoginByAccount, kRunCall<&CLoginManagerStub::LoginByAccountImpl>},
    {Id::LoginByCookie, kRunCall<&CLoginManagerStub::LoginByCookieImpl>},
    {Id::Logout, kRunCall<&CLoginManagerStub::LogoutImpl>},
    {Id::EnrolByManual, kRunCall<&CLoginManagerStub::EnrolByManualImpl>},
    {Id::IsEnhSecurity, kRunCall<&CLoginManagerStub::IsEnhSecurityImpl>},
    {Id::EncryptString, kRunCall<&CLoginManagerStub::EncryptStringImpl>},
    {Id::DecryptString, kRunCall<&CLoginManagerStub::DecryptStringImpl>},
    {Id::SyncLoginWeb, kRunCall<&CLoginManagerStub::SyncLoginWebImpl>},
    {Id::SyncLogoutWeb, kRunCall<&CLoginManagerStub::SyncLogoutWebImpl>},
    {Id::LoadFileSyncInfo, kRunCall<&CLoginManagerStub::LoadFileSyncInfoImpl>},
    {Id::SaveFileSyncInfo, kRunCall<&CLoginManagerStub::SaveFileSyncInfoImpl>},
    {Id::ValidFileSyncInfoByLocalMd5,
     kRunCall<&CLoginManagerStub::ValidFileSyncInfoByLocalMd5Impl>},
    {Id::UpdateFileSyncInfoByLocalMd5,
     kRunCall<&CLoginManagerStub::UpdateFileSyncInfoByLocalMd5Impl>},
    {Id::AllocLogoutCode, kRunCall<&CLoginManagerStub::AllocLogoutCodeImpl>},
    {Id::FreeLogoutCode, kRunCall<&CLoginManagerStub::FreeLogoutCodeImpl>},
    {Id::VerifyPassword, kRunCall<&CLoginManagerStub::VerifyPasswordImpl>},
    {Id::IsLoginedEx, kRunCall<&CLoginManagerStub::IsLoginedExImpl>},
};

}  // namespace

// The constructor is protected, so only a derived class such as CLoginManager builds one.
CLoginManagerStub::CLoginManagerStub(ICallCarrier& carrier)
    : CEventsContainer(kLoginManagerTable, carrier) {}

void CLoginManagerStub::DispatchMethod(const PluginCall& call) {
    // Runs on the user-interface thread. It finds the call's method id in kCalls and runs that
    // member on this object, whose dynamic type supplies the Impl.
    RunByTable(this, call, kCalls);
}

int CLoginManagerStub::ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) {
    // DeliverEvent does the delivery using the routes in kRoutes, and its return value is passed
    // back unchanged.
    return DeliverEvent(kRoutes, listener, task, value);
}

IApplication* CLoginManagerStub::get_App() {
    // The only stub that returns a pointer. Its id is get_App, but kCalls runs GetAppImpl for it.
    return CallForPointer<IApplication*>(Id::get_App);
}
// GetLoginInfo, SyncLoginWeb, SyncLogoutWeb, FreeLogoutCode and VerifyPassword go through
// CallForStatus. Every other stub except get_App uses CallForResult, so a changed stub should keep
// the helper its method already uses.
int32_t CLoginManagerStub::GetLoginInfo(ILoginInfo* info) {
    return CallForStatus(Id::GetLoginInfo, info);
}
int32_t CLoginManagerStub::IsLogined() {
    return CallForResult(Id::IsLogined);
}
int32_t CLoginManagerStub::CancelLogining() {
    return CallForResult(Id::CancelLogining);
}
int32_t CLoginManagerStub::LoginByAuto(intptr_t reserved1, intptr_t reserved2,
                                       IEventParamsInfo* params) {
    // Each stub passes its arguments after the id in declaration order. That order must match the
    // Impl's parameter list for the dispatched call to line up.
    return CallForResult(Id::LoginByAuto, reserved1, reserved2, params);
}
int32_t CLoginManagerStub::LoginByManual(HWND parent, IPVCUnknown* caller, intptr_t reserved,
                                         IEventParamsInfo* params) {
    return CallForResult(Id::LoginByManual, parent, caller, reserved, params);
}
int32_t CLoginManagerStub::LoginByAccount(const char16_t* userName, const char16_t* password,
                                          intptr_t reserved1, intptr_t reserved2,
                                          intptr_t reserved3, IEventParamsInfo* params) {
    return CallForResult(Id::LoginByAccount, userName, password, reserved1, reserved2, reserved3,
                         params);
}
int32_t CLoginManagerStub::LoginByCookie(const char16_t* userName, const char16_t* cookie,
                                         int32_t accountType, intptr_t reserved1,
                                         intptr_t reserved2, IEventParamsInfo* params) {
    return CallForResult(Id::LoginByCookie, userName, cookie, accountType, reserved1, reserved2,
                         params);
}
int32_t CLoginManagerStub::Logout(HWND parent, intptr_t reserved, IEventParamsInfo* params) {
    // The Logout operation raises both OnLogout_Begin and OnLogout_End under kRequestLogout.
    return CallForResult(Id::Logout, parent, reserved, params);
}
int32_t CLoginManagerStub::EnrolByManual(HWND parent, IPVCUnknown* caller, intptr_t reserved,
                                         IEventParamsInfo* params) {
    return CallForResult(Id::EnrolByManual, parent, caller, reserved, params);
}
int32_t CLoginManagerStub::IsEnhSecurity() {
    return CallForResult(Id::IsEnhSecurity);
}
int32_t CLoginManagerStub::EncryptString(const char16_t* context, const char16_t* plainText,
                                         BSTR* encrypted) {
    return CallForResult(Id::EncryptString, context, plainText, encrypted);
}
int32_t CLoginManagerStub::DecryptString(const char16_t* context, const char16_t* encryptedText,
                                         BSTR* plainText) {
    return CallForResult(Id::DecryptString, context, encryptedText, plainText);
}
int32_t CLoginManagerStub::SyncLoginWeb() {
    return CallForStatus(Id::SyncLoginWeb);
}
int32_t CLoginManagerStub::SyncLogoutWeb() {
    return CallForStatus(Id::SyncLogoutWeb);
}
int32_t CLoginManagerStub::LoadFileSyncInfo(int32_t fileType, IFileSyncInfo* info) {
    return CallForResult(Id::LoadFileSyncInfo, fileType, info);
}
int32_t CLoginManagerStub::SaveFileSyncInfo(int32_t fileType, IFileSyncInfo* info) {
    return CallForResult(Id::SaveFileSyncInfo, fileType, info);
}
int32_t CLoginManagerStub::ValidFileSyncInfoByLocalMd5(int32_t fileType, const char16_t* filePath) {
    return CallForResult(Id::ValidFileSyncInfoByLocalMd5, fileType, filePath);
}
int32_t CLoginManagerStub::UpdateFileSyncInfoByLocalMd5(int32_t fileType,
                                                        const char16_t* filePath) {
    return CallForResult(Id::UpdateFileSyncInfoByLocalMd5, fileType, filePath);
}
int32_t CLoginManagerStub::AllocLogoutCode() {
    return CallForResult(Id::AllocLogoutCode);
}
int32_t CLoginManagerStub::FreeLogoutCode(int32_t code) {
    return CallForStatus(Id::FreeLogoutCode, code);
}
int32_t CLoginManagerStub::VerifyPassword() {
    return CallForStatus(Id::VerifyPassword);
}
int32_t CLoginManagerStub::IsLoginedEx() {
    return CallForResult(Id::IsLoginedEx);
}
