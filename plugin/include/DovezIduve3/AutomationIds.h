// Names and numbers of the automation interfaces of the type library "DAZUDIZIDO3VUR": the full
// interface names that QueryInterface and GetIDsOfNames compare exactly, and the method numbers
// that GetIDsOfNames returns (100 to 102 for the listener methods, 1000 and up for properties,
// 2000 and up for methods and events). Results are the HRESULTs of nimbo/WinTypes.h: S_OK,
// E_NOINTERFACE for an interface an object does not offer, E_FAIL for every other failure.
#pragma once

#include <cstdint>

#include "nimbo/WinTypes.h"

namespace DovezIduve3 {

// The event parameter of a logout without a window (ILoginManager::Logout with a null parent)
// that asks for the saved cookies to be forgotten, and their session ended, with the value "1".
inline constexpr const char16_t* kClearSavedPasswordKey = u"ClearSavedPassword";

namespace InterfaceName {
// Every full name in this namespace is this prefix followed by the interface's short name; for
// example, the prefix followed by "ILoginManager" gives kILoginManager. Names are compared
// exactly, so a short name on its own, or the prefix written in another case, does not match.
inline constexpr const char16_t* kPrefix = u"DAZUDIZIDO3VUR.";
// CEventListener::QueryInterface answers this name and kIPVCDispatch, as well as its own event
// interface, with the listener itself, so any listener can be reached through either base name.
inline constexpr const char16_t* kIPVCUnknown = u"DAZUDIZIDO3VUR.IPVCUnknown";
inline constexpr const char16_t* kIPVCDispatch = u"DAZUDIZIDO3VUR.IPVCDispatch";
// The container's three methods are numbered 100 to 102 in MethodId::EventsContainer, below the
// property and method ranges.
inline constexpr const char16_t* kIEventsContainer = u"DAZUDIZIDO3VUR.IEventsContainer";
inline constexpr const char16_t* kIApplication = u"DAZUDIZIDO3VUR.IApplication";
inline constexpr const char16_t* kILoginManager = u"DAZUDIZIDO3VUR.ILoginManager";
inline constexpr const char16_t* kINetworkManager = u"DAZUDIZIDO3VUR.INetworkManager";
inline constexpr const char16_t* kIMainWndManager = u"DAZUDIZIDO3VUR.IMainWndManager";
inline constexpr const char16_t* kILoginInfo = u"DAZUDIZIDO3VUR.ILoginInfo";
inline constexpr const char16_t* kIFileSyncInfo = u"DAZUDIZIDO3VUR.IFileSyncInfo";
inline constexpr const char16_t* kIEventParamsInfo = u"DAZUDIZIDO3VUR.IEventParamsInfo";
// The four event interfaces below are the names a CEventListener is given as interfaceName. Its
// GetIDsOfNames fails for any other name, including the two base names its QueryInterface accepts.
inline constexpr const char16_t* kIApplicationEvent = u"DAZUDIZIDO3VUR.IApplicationEvent";
inline constexpr const char16_t* kILoginManagerEvent = u"DAZUDIZIDO3VUR.ILoginManagerEvent";
inline constexpr const char16_t* kINetworkManagerEvent = u"DAZUDIZIDO3VUR.INetworkManagerEvent";
inline constexpr const char16_t* kIMainWndManagerEvent = u"DAZUDIZIDO3VUR.IMainWndManagerEvent";
}  // namespace InterfaceName

// Method numbers, one namespace per interface; each constant is spelled as the method it numbers.
namespace MethodId {

namespace EventsContainer {
// Listener method numbers stand apart from the 1000 and 2000 ranges, so none of them equals a
// property or method number of any interface here.
inline constexpr int32_t AddListener = 100;
inline constexpr int32_t RemoveListener = 101;
inline constexpr int32_t FindListener = 102;
}  // namespace EventsContainer

namespace Application {
// Properties take numbers from 1000 in declaration order, and methods start over at 2000. Here the
// next free numbers would be 1003 for a property and 2010 for a method.
inline constexpr int32_t get_LoginManager = 1000;
inline constexpr int32_t get_NetworkManager = 1001;
inline constexpr int32_t get_MainWndManager = 1002;
inline constexpr int32_t GetServerNotices = 2000;
inline constexpr int32_t LoadLoginInfo = 2001;
inline constexpr int32_t GetLoginInfosCount = 2002;
inline constexpr int32_t GetLoginInfos = 2003;
inline constexpr int32_t SaveLoginInfo = 2004;
inline constexpr int32_t LoadLoginInfos = 2005;
inline constexpr int32_t SaveLoginInfos = 2006;
inline constexpr int32_t LoadSectionLoginInfo = 2007;
inline constexpr int32_t SaveSectionLoginInfo = 2008;
inline constexpr int32_t SetExitingFlag = 2009;
}  // namespace Application

// 2009 and 2010 are not used.
namespace LoginManager {
// get_App is 1000 on each of the three managers, and a method number such as 2000 names a
// different method on each interface. A number therefore identifies a member only together with
// the interface name passed to GetIDsOfNames.
inline constexpr int32_t get_App = 1000;
inline constexpr int32_t GetLoginInfo = 2000;
inline constexpr int32_t IsLogined = 2001;
inline constexpr int32_t CancelLogining = 2002;
inline constexpr int32_t LoginByAuto = 2003;
inline constexpr int32_t LoginByManual = 2004;
inline constexpr int32_t LoginByAccount = 2005;
inline constexpr int32_t LoginByCookie = 2006;
inline constexpr int32_t Logout = 2007;
inline constexpr int32_t EnrolByManual = 2008;
inline constexpr int32_t IsEnhSecurity = 2011;
inline constexpr int32_t EncryptString = 2012;
inline constexpr int32_t DecryptString = 2013;
inline constexpr int32_t SyncLoginWeb = 2014;
inline constexpr int32_t SyncLogoutWeb = 2015;
inline constexpr int32_t LoadFileSyncInfo = 2016;
inline constexpr int32_t SaveFileSyncInfo = 2017;
inline constexpr int32_t ValidFileSyncInfoByLocalMd5 = 2018;
inline constexpr int32_t UpdateFileSyncInfoByLocalMd5 = 2019;
inline constexpr int32_t AllocLogoutCode = 2020;
inline constexpr int32_t FreeLogoutCode = 2021;
inline constexpr int32_t VerifyPassword = 2022;
inline constexpr int32_t IsLoginedEx = 2023;
}  // namespace LoginManager

namespace NetworkManager {
inline constexpr int32_t get_App = 1000;
// The five methods, 2000 to 2004, are in the same order as the event triples of
// NetworkManagerEvent.
inline constexpr int32_t DownloadFile = 2000;
inline constexpr int32_t UploadFile = 2001;
inline constexpr int32_t IncrementDownloadFile = 2002;
inline constexpr int32_t IncrementUploadFile = 2003;
inline constexpr int32_t DownloadHeadImage = 2004;
}  // namespace NetworkManager

namespace MainWndManager {
inline constexpr int32_t get_App = 1000;
// Command is the interface's only method and takes the first method number.
inline constexpr int32_t Command = 2000;
}  // namespace MainWndManager

namespace LoginInfo {
// Each property has a get number and a put number one higher, with get even and put odd:
// get_Password is 1002 and put_Password is 1003. With 18 properties the range ends at
// put_SectionName, 1000 + 2 × 18 − 1 = 1035.
inline constexpr int32_t get_UserName = 1000;
inline constexpr int32_t put_UserName = 1001;
inline constexpr int32_t get_Password = 1002;
inline constexpr int32_t put_Password = 1003;
inline constexpr int32_t get_AccountType = 1004;
inline constexpr int32_t put_AccountType = 1005;
inline constexpr int32_t get_NickName = 1006;
inline constexpr int32_t put_NickName = 1007;
inline constexpr int32_t get_Email = 1008;
inline constexpr int32_t put_Email = 1009;
inline constexpr int32_t get_UID = 1010;
inline constexpr int32_t put_UID = 1011;
inline constexpr int32_t get_OrbZID = 1012;
inline constexpr int32_t put_OrbZID = 1013;
inline constexpr int32_t get_QT = 1014;
inline constexpr int32_t put_QT = 1015;
inline constexpr int32_t get_Q = 1016;
inline constexpr int32_t put_Q = 1017;
inline constexpr int32_t get_T = 1018;
inline constexpr int32_t put_T = 1019;
inline constexpr int32_t get_AppUserDataPath = 1020;
inline constexpr int32_t put_AppUserDataPath = 1021;
inline constexpr int32_t get_UserHeadPath = 1022;
inline constexpr int32_t put_UserHeadPath = 1023;
inline constexpr int32_t get_UserMd5 = 1024;
inline constexpr int32_t put_UserMd5 = 1025;
inline constexpr int32_t get_IsAuto = 1026;
inline constexpr int32_t put_IsAuto = 1027;
inline constexpr int32_t get_IsSavePass = 1028;
inline constexpr int32_t put_IsSavePass = 1029;
inline constexpr int32_t get_LoginStatus = 1030;
inline constexpr int32_t put_LoginStatus = 1031;
inline constexpr int32_t get_LoginType = 1032;
inline constexpr int32_t put_LoginType = 1033;
inline constexpr int32_t get_SectionName = 1034;
inline constexpr int32_t put_SectionName = 1035;
}  // namespace LoginInfo

namespace FileSyncInfo {
// The same get/put pairing holds here; seven properties run from 1000 to 1013.
inline constexpr int32_t get_FileType = 1000;
inline constexpr int32_t put_FileType = 1001;
inline constexpr int32_t get_LastServerMd5 = 1002;
inline constexpr int32_t put_LastServerMd5 = 1003;
inline constexpr int32_t get_LocalMd5 = 1004;
inline constexpr int32_t put_LocalMd5 = 1005;
inline constexpr int32_t get_LastSyncTime = 1006;
inline constexpr int32_t put_LastSyncTime = 1007;
inline constexpr int32_t get_LastUploadTime = 1008;
inline constexpr int32_t put_LastUploadTime = 1009;
inline constexpr int32_t get_Param = 1010;
inline constexpr int32_t put_Param = 1011;
inline constexpr int32_t get_UploadError = 1012;
inline constexpr int32_t put_UploadError = 1013;
}  // namespace FileSyncInfo

namespace EventParamsInfo {
// The get/put pairing holds through put_KeyValue at 1009. get_NextKey and clear_KeyValue follow at
// 1010 and 1011 with no partner, so the rule that put is get plus one does not apply to them.
inline constexpr int32_t get_ID = 1000;
inline constexpr int32_t put_ID = 1001;
inline constexpr int32_t get_Context = 1002;
inline constexpr int32_t put_Context = 1003;
inline constexpr int32_t get_Tag = 1004;
inline constexpr int32_t put_Tag = 1005;
inline constexpr int32_t get_Asyn = 1006;
inline constexpr int32_t put_Asyn = 1007;
inline constexpr int32_t get_KeyValue = 1008;
inline constexpr int32_t put_KeyValue = 1009;
inline constexpr int32_t get_NextKey = 1010;
inline constexpr int32_t clear_KeyValue = 1011;
}  // namespace EventParamsInfo

namespace ApplicationEvent {
// Event numbers start at 2000 like method numbers. Here each Begin and its End are consecutive,
// with Begin even, such as OnExit_Begin 2002 and OnExit_End 2003.
inline constexpr int32_t OnInit_Begin = 2000;
inline constexpr int32_t OnInit_End = 2001;
inline constexpr int32_t OnExit_Begin = 2002;
inline constexpr int32_t OnExit_End = 2003;
inline constexpr int32_t OnServerStateInfo_Changed = 2004;
inline constexpr int32_t OnFileSyncInfo_Changed = 2005;
}  // namespace ApplicationEvent

namespace LoginManagerEvent {
// OnLogin_End shares 2000 with LoginManager::GetLoginInfo; the two are told apart only by the
// interface name, kILoginManagerEvent against kILoginManager.
inline constexpr int32_t OnLogin_End = 2000;
inline constexpr int32_t OnLogout_Begin = 2001;
inline constexpr int32_t OnLogout_End = 2002;
inline constexpr int32_t OnEnrol_End = 2003;
// The key download events run Begin, End, Process, the same order the NetworkManagerEvent triples
// use.
inline constexpr int32_t OnDownloadKey_Begin = 2004;
inline constexpr int32_t OnDownloadKey_End = 2005;
inline constexpr int32_t OnDownloadKey_Process = 2006;
inline constexpr int32_t OnUpdateKey = 2007;
inline constexpr int32_t OnCancelLogining = 2008;
}  // namespace LoginManagerEvent

namespace NetworkManagerEvent {
// Each of the five operations takes three consecutive numbers in Begin, End, Process order,
// following the order of NetworkManager's methods. An operation whose method number is m therefore
// begins at 2000 + 3 × (m − 2000): IncrementUploadFile, method 2003, gives 2009, 2010 and 2011.
inline constexpr int32_t OnDownloadFile_Begin = 2000;
inline constexpr int32_t OnDownloadFile_End = 2001;
inline constexpr int32_t OnDownloadFile_Process = 2002;
inline constexpr int32_t OnUploadFile_Begin = 2003;
inline constexpr int32_t OnUploadFile_End = 2004;
inline constexpr int32_t OnUploadFile_Process = 2005;
inline constexpr int32_t OnIncrementDownloadFile_Begin = 2006;
inline constexpr int32_t OnIncrementDownloadFile_End = 2007;
inline constexpr int32_t OnIncrementDownloadFile_Process = 2008;
inline constexpr int32_t OnIncrementUploadFile_Begin = 2009;
inline constexpr int32_t OnIncrementUploadFile_End = 2010;
inline constexpr int32_t OnIncrementUploadFile_Process = 2011;
inline constexpr int32_t OnDownloadHeadImage_Begin = 2012;
inline constexpr int32_t OnDownloadHeadImage_End = 2013;
inline constexpr int32_t OnDownloadHeadImage_Process = 2014;
}  // namespace NetworkManagerEvent

namespace MainWndManagerEvent {
// OnCommand shares 2000 with MainWndManager::Command, and OnCommandEx takes the next number.
inline constexpr int32_t OnCommand = 2000;
inline constexpr int32_t OnCommandEx = 2001;
}  // namespace MainWndManagerEvent

}  // namespace MethodId

}  // namespace DovezIduve3
