/*
 * Builds one constant method table per automation interface. Each table is an array that pairs
 * every method's UTF-16 name with its number from DovezIduve3::MethodId, wrapped together with the
 * interface's name in a CMethodTable. The METHOD macro turns the method token into a string and
 * prefixes u"", so each name is exactly the constant's identifier and cannot drift from it. The
 * arrays stay private to this file; only the CMethodTable objects are reachable elsewhere.
 */
#include "automation/AutomationTables.h"

#include "DovezIduve3/AutomationIds.h"

namespace {

namespace Id = DovezIduve3::MethodId;
namespace Name = DovezIduve3::InterfaceName;

// An entry named exactly as the constant that numbers it.
#define METHOD(iface, method) \
    { u"" #method, Id::iface::method }

// Every entry also needs a constant of the same name under Id::<interface>; an entry without one
// fails to compile, so adding a method means adding both.
constexpr MethodName kEventsContainerMethods[] = {
    METHOD(EventsContainer, AddListener),
    METHOD(EventsContainer, RemoveListener),
    METHOD(EventsContainer, FindListener),
};

// Thirteen entries. The two-per-line layout here and in the later tables is formatting only.
constexpr MethodName kApplicationMethods[] = {
    METHOD(Application, get_LoginManager),     METHOD(Application, get_NetworkManager),
    METHOD(Application, get_MainWndManager),   METHOD(Application, GetServerNotices),
    METHOD(Application, LoadLoginInfo),        METHOD(Application, GetLoginInfosCount),
    METHOD(Application, GetLoginInfos),        METHOD(Application, SaveLoginInfo),
    METHOD(Application, LoadLoginInfos),       METHOD(Application, SaveLoginInfos),
    METHOD(Application, LoadSectionLoginInfo), METHOD(Application, SaveSectionLoginInfo),
    METHOD(Application, SetExitingFlag),
};

// Twenty-three entries. EncryptString and DecryptString share their names with the
// CAccountStringCipher methods that the exported ANSI functions call.
constexpr MethodName kLoginManagerMethods[] = {
    METHOD(LoginManager, get_App),
    METHOD(LoginManager, GetLoginInfo),
    METHOD(LoginManager, IsLogined),
    METHOD(LoginManager, CancelLogining),
    METHOD(LoginManager, LoginByAuto),
    METHOD(LoginManager, LoginByManual),
    METHOD(LoginManager, LoginByAccount),
    METHOD(LoginManager, LoginByCookie),
    METHOD(LoginManager, Logout),
    METHOD(LoginManager, EnrolByManual),
    METHOD(LoginManager, IsEnhSecurity),
    METHOD(LoginManager, EncryptString),
    METHOD(LoginManager, DecryptString),
    METHOD(LoginManager, SyncLoginWeb),
    METHOD(LoginManager, SyncLogoutWeb),
    METHOD(LoginManager, LoadFileSyncInfo),
    METHOD(LoginManager, SaveFileSyncInfo),
    METHOD(LoginManager, ValidFileSyncInfoByLocalMd5),
    METHOD(LoginManager, UpdateFileSyncInfoByLocalMd5),
    METHOD(LoginManager, AllocLogoutCode),
    METHOD(LoginManager, FreeLogoutCode),
    METHOD(LoginManager, VerifyPassword),
    METHOD(LoginManager, IsLoginedEx),
};

// get_App plus five transfer operations; each of the five has a Begin, End and Process event in
// kNetworkManagerEventMethods.
constexpr MethodName kNetworkManagerMethods[] = {
    METHOD(NetworkManager, get_App),
    METHOD(NetworkManager, DownloadFile),
    METHOD(NetworkManager, UploadFile),
    METHOD(NetworkManager, IncrementDownloadFile),
    METHOD(NetworkManager, IncrementUploadFile),
    METHOD(NetworkManager, DownloadHeadImage),
};

// Two entries; the matching event table below also has two, OnCommand and OnCommandEx.
constexpr MethodName kMainWndManagerMethods[] = {
    METHOD(MainWndManager, get_App),
    METHOD(MainWndManager, Command),
};

// Eighteen properties, each listed as its get_ entry followed by its put_ entry, 36 entries in
// all; adding a property needs both names and both constants.
constexpr MethodName kLoginInfoMethods[] = {
    METHOD(LoginInfo, get_UserName),
    METHOD(LoginInfo, put_UserName),
    METHOD(LoginInfo, get_Password),
    METHOD(LoginInfo, put_Password),
    METHOD(LoginInfo, get_AccountType),
    METHOD(LoginInfo, put_AccountType),
    METHOD(LoginInfo, get_NickName),
    METHOD(LoginInfo, put_NickName),
    METHOD(LoginInfo, get_Email),
    METHOD(LoginInfo, put_Email),
    METHOD(LoginInfo, get_UID),
    METHOD(LoginInfo, put_UID),
    METHOD(LoginInfo, get_OrbZID),
    METHOD(LoginInfo, put_OrbZID),
    METHOD(LoginInfo, get_QT),
    METHOD(LoginInfo, put_QT),
    METHOD(LoginInfo, get_Q),
    METHOD(LoginInfo, put_Q),
    METHOD(LoginInfo, get_T),
    METHOD(LoginInfo, put_T),
    METHOD(LoginInfo, get_AppUserDataPath),
    METHOD(LoginInfo, put_AppUserDataPath),
    METHOD(LoginInfo, get_UserHeadPath),
    METHOD(LoginInfo, put_UserHeadPath),
    METHOD(LoginInfo, get_UserMd5),
    METHOD(LoginInfo, put_UserMd5),
    METHOD(LoginInfo, get_IsAuto),
    METHOD(LoginInfo, put_IsAuto),
    METHOD(LoginInfo, get_IsSavePass),
    METHOD(LoginInfo, put_IsSavePass),
    METHOD(LoginInfo, get_LoginStatus),
    METHOD(LoginInfo, put_LoginStatus),
    METHOD(LoginInfo, get_LoginType),
    METHOD(LoginInfo, put_LoginType),
    METHOD(LoginInfo, get_SectionName),
    METHOD(LoginInfo, put_SectionName),
};

// Seven get_/put_ pairs, matching the fourteen methods CFileSyncInfo overrides; LastSyncTime and
// LastUploadTime are the two that cross as 32-bit values.
constexpr MethodName kFileSyncInfoMethods[] = {
    METHOD(FileSyncInfo, get_FileType),       METHOD(FileSyncInfo, put_FileType),
    METHOD(FileSyncInfo, get_LastServerMd5),  METHOD(FileSyncInfo, put_LastServerMd5),
    METHOD(FileSyncInfo, get_LocalMd5),       METHOD(FileSyncInfo, put_LocalMd5),
    METHOD(FileSyncInfo, get_LastSyncTime),   METHOD(FileSyncInfo, put_LastSyncTime),
    METHOD(FileSyncInfo, get_LastUploadTime), METHOD(FileSyncInfo, put_LastUploadTime),
    METHOD(FileSyncInfo, get_Param),          METHOD(FileSyncInfo, put_Param),
    METHOD(FileSyncInfo, get_UploadError),    METHOD(FileSyncInfo, put_UploadError),
};

// The twelve methods CEventParamsInfo overrides: five get_/put_ pairs, then get_NextKey and
// clear_KeyValue, which share a line but are not a pair.
constexpr MethodName kEventParamsInfoMethods[] = {
    METHOD(EventParamsInfo, get_ID),       METHOD(EventParamsInfo, put_ID),
    METHOD(EventParamsInfo, get_Context),  METHOD(EventParamsInfo, put_Context),
    METHOD(EventParamsInfo, get_Tag),      METHOD(EventParamsInfo, put_Tag),
    METHOD(EventParamsInfo, get_Asyn),     METHOD(EventParamsInfo, put_Asyn),
    METHOD(EventParamsInfo, get_KeyValue), METHOD(EventParamsInfo, put_KeyValue),
    METHOD(EventParamsInfo, get_NextKey),  METHOD(EventParamsInfo, clear_KeyValue),
};

// Begin and End events for initialisation and for exit, then two change notices.
constexpr MethodName kApplicationEventMethods[] = {
    METHOD(ApplicationEvent, OnInit_Begin),
    METHOD(ApplicationEvent, OnInit_End),
    METHOD(ApplicationEvent, OnExit_Begin),
    METHOD(ApplicationEvent, OnExit_End),
    METHOD(ApplicationEvent, OnServerStateInfo_Changed),
    METHOD(ApplicationEvent, OnFileSyncInfo_Changed),
};

// Nine events. Only the download key has Begin, End and Process; login has only an End, logout a
// Begin and an End, and the rest stand alone.
constexpr MethodName kLoginManagerEventMethods[] = {
    METHOD(LoginManagerEvent, OnLogin_End),           METHOD(LoginManagerEvent, OnLogout_Begin),
    METHOD(LoginManagerEvent, OnLogout_End),          METHOD(LoginManagerEvent, OnEnrol_End),
    METHOD(LoginManagerEvent, OnDownloadKey_Begin),   METHOD(LoginManagerEvent, OnDownloadKey_End),
    METHOD(LoginManagerEvent, OnDownloadKey_Process), METHOD(LoginManagerEvent, OnUpdateKey),
    METHOD(LoginManagerEvent, OnCancelLogining),
};

// Fifteen events: Begin, End and Process for each transfer method of kNetworkManagerMethods, in
// the same order as there.
constexpr MethodName kNetworkManagerEventMethods[] = {
    METHOD(NetworkManagerEvent, OnDownloadFile_Begin),
    METHOD(NetworkManagerEvent, OnDownloadFile_End),
    METHOD(NetworkManagerEvent, OnDownloadFile_Process),
    METHOD(NetworkManagerEvent, OnUploadFile_Begin),
    METHOD(NetworkManagerEvent, OnUploadFile_End),
    METHOD(NetworkManagerEvent, OnUploadFile_Process),
    METHOD(NetworkManagerEvent, OnIncrementDownloadFile_Begin),
    METHOD(NetworkManagerEvent, OnIncrementDownloadFile_End),
    METHOD(NetworkManagerEvent, OnIncrementDownloadFile_Process),
    METHOD(NetworkManagerEvent, OnIncrementUploadFile_Begin),
    METHOD(NetworkManagerEvent, OnIncrementUploadFile_End),
    METHOD(NetworkManagerEvent, OnIncrementUploadFile_Process),
    METHOD(NetworkManagerEvent, OnDownloadHeadImage_Begin),
    METHOD(NetworkManagerEvent, OnDownloadHeadImage_End),
    METHOD(NetworkManagerEvent, OnDownloadHeadImage_Process),
};

// The main window manager's two events.
constexpr MethodName kMainWndManagerEventMethods[] = {
    METHOD(MainWndManagerEvent, OnCommand),
    METHOD(MainWndManagerEvent, OnCommandEx),
};

#undef METHOD

}  // namespace

// The extern declarations in the included header come before these constexpr objects, so the
// objects get external linkage; without them, each table would be visible only in this file.
constexpr CMethodTable kEventsContainerTable(Name::kIEventsContainer, kEventsContainerMethods);
constexpr CMethodTable kApplicationTable(Name::kIApplication, kApplicationMethods);
constexpr CMethodTable kLoginManagerTable(Name::kILoginManager, kLoginManagerMethods);
constexpr CMethodTable kNetworkManagerTable(Name::kINetworkManager, kNetworkManagerMethods);
constexpr CMethodTable kMainWndManagerTable(Name::kIMainWndManager, kMainWndManagerMethods);
constexpr CMethodTable kLoginInfoTable(Name::kILoginInfo, kLoginInfoMethods);
// Used by both CFileSyncInfo constructors.
constexpr CMethodTable kFileSyncInfoTable(Name::kIFileSyncInfo, kFileSyncInfoMethods);
// Used by CEventParamsInfo's constructor.
constexpr CMethodTable kEventParamsInfoTable(Name::kIEventParamsInfo, kEventParamsInfoMethods);
constexpr CMethodTable kApplicationEventTable(Name::kIApplicationEvent, kApplicationEventMethods);
// Used by CSyncLoginListener's constructor.
constexpr CMethodTable kLoginManagerEventTable(Name::kILoginManagerEvent,
                                               kLoginManagerEventMethods);
// Used by CSyncNetworkListener's constructor.
constexpr CMethodTable kNetworkManagerEventTable(Name::kINetworkManagerEvent,
                                                 kNetworkManagerEventMethods);
constexpr CMethodTable kMainWndManagerEventTable(Name::kIMainWndManagerEvent,
                                                 kMainWndManagerEventMethods);
