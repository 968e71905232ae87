// The automation interfaces of the type library "DAZUDIZIDO3VUR", as a host compiles against them.
//
// An interface is an abstract class of pure virtual functions; a function's slot in the table of
// virtual methods is its position in declaration order, counted through the base classes (the
// comment before each function gives it). Interfaces have no data members and no virtual
// destructor: an object is destroyed only through Release (slot 2), which calls Destroy (slot 3).
//
// Conventions of every method: integers are int32_t; values that may carry a pointer are
// intptr_t; a string argument is a zero-terminated UTF-16 text that the callee copies (null reads
// as empty); a string result is a new BSTR (nimbo/Bstr.h) that the caller frees with
// SysFreeString; property getters return the value and setters take it. Objects the plug-in hands
// out through get_ methods and PluginGetApplication carry no added reference; every successful
// QueryInterface adds one that the caller balances with one Release.
//
// Threads: the plug-in lives on the host's user-interface thread, the thread that called
// Ext_Init and runs the message loop. Every method of IEventsContainer, IApplication,
// ILoginManager, INetworkManager and IMainWndManager may be called from any thread: a call from
// another thread is carried to the user-interface thread and waits there for its result (the
// calling thread keeps serving messages sent to its own windows meanwhile), except
// IApplication::SetExitingFlag, which takes effect at once on the calling thread. The property
// objects (ILoginInfo, IFileSyncInfo, IEventParamsInfo) are called directly, one thread at a time.
// Every event of the listeners' interfaces arrives on the user-interface thread, delivered from
// its message loop; a listener must not block it. The host's collections and listeners are
// called on that thread only.
#pragma once

#include <cstdint>

#include "DovezIduve3/AutomationIds.h"
#include "nimbo/Bstr.h"
#include "nimbo/WinTypes.h"

namespace DovezIduve3 {

class IApplication;
class ILoginManager;
class INetworkManager;
class IMainWndManager;
class ILoginInfo;
class IFileSyncInfo;
class IEventParamsInfo;

// Slots 0 to 3 of every interface.
class IPVCUnknown {
public:
    // 0: S_OK with *object set and a reference added when the object answers the full interface
    // name (compared exactly), else E_NOINTERFACE with *object set to null.
    virtual HRESULT QueryInterface(const char16_t* interfaceName, void** object) = 0;
    // 1: the new reference count (1 for a static object).
    virtual int32_t AddRef() = 0;
    // 2: the new reference count (1 for a static object); destroys the object at 0.
    virtual int32_t Release() = 0;
    // 3: destroys the object, freeing its memory when freeMemory is 1; called by Release.
    virtual void Destroy(int32_t freeMemory) = 0;

protected:
    ~IPVCUnknown() = default;
};

// Slots 4 and 5 of every interface.
class IPVCDispatch : public IPVCUnknown {
public:
    // 4: S_OK with *id set to the method number, else E_FAIL with *id untouched. The interface
    // name is compared exactly, the method name without regard to case.
    virtual HRESULT GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                                  int32_t* id) = 0;
    // 5: always E_FAIL; calls by number are not supported.
    virtual HRESULT Invoke(int32_t id, intptr_t arguments, intptr_t result) = 0;

protected:
    ~IPVCDispatch() = default;
};

// Slots 6 to 8 of every events container. A listener is an interface pointer of an object that
// answers the container's event interface; module is the load address of the listener's code
// (0: never checked). The results are 0 when the call was executed.
class IEventsContainer : public IPVCDispatch {
public:
    // 6
    virtual int32_t AddListener(IPVCUnknown* listener, HMODULE module) = 0;
    // 7
    virtual int32_t RemoveListener(IPVCUnknown* listener) = 0;
    // 8: 1 when the listener is registered, else 0.
    virtual int32_t FindListener(IPVCUnknown* listener) = 0;

protected:
    ~IEventsContainer() = default;
};

// A host's list of login records, handed to IApplication::LoadLoginInfos and SaveLoginInfos. The
// plug-in uses slots 6, 7 and 10 only; slots 8 and 9 are the host's.
class ILoginInfoCollection : public IPVCDispatch {
public:
    // 6: appends the item, keeping a reference of the collection's own.
    virtual HRESULT Add(IPVCUnknown* item) = 0;
    // 7: *count = the number of items.
    virtual HRESULT GetCount(int32_t* count) = 0;
    // 8: host-defined.
    virtual HRESULT Remove(int32_t index) = 0;
    // 9: host-defined.
    virtual HRESULT Clear() = 0;
    // 10: *item = item number index (0-based) with a reference added, which the caller releases;
    // *flags is the host's and ignored by the plug-in.
    virtual HRESULT GetItem(int32_t index, IPVCUnknown** item, int32_t* flags) = 0;

protected:
    ~ILoginInfoCollection() = default;
};

// The caller object a host hands to ILoginManager::LoginByManual and EnrolByManual: its text is
// the account name that the login window puts into its account box (empty: none). The plug-in
// calls slot 7 only, during the call and on the user-interface thread, and keeps no reference.
class ILoginCaller : public IPVCDispatch {
public:
    // 6: host-defined; the plug-in never calls it.
    virtual void put_Text(const char16_t* text) = 0;
    // 7: the text as a new BSTR, which the plug-in frees; null reads as empty.
    virtual BSTR get_Text() = 0;

protected:
    ~ILoginCaller() = default;
};

// The application object; IEventsContainer's slots are its slots 6 to 8.
class IApplication : public IEventsContainer {
public:
    // 9
    virtual ILoginManager* get_LoginManager() = 0;
    // 10
    virtual INetworkManager* get_NetworkManager() = 0;
    // 11
    virtual IMainWndManager* get_MainWndManager() = 0;
    // 12: 1 with *value and *text (a BSTR) set when a server notice is held under key, else 0.
    virtual int32_t GetServerNotices(int32_t key, int32_t* value, BSTR* text) = 0;
    // 13: 1 when the current account was copied into info, else 0.
    virtual int32_t LoadLoginInfo(ILoginInfo* info) = 0;
    // 14
    virtual int32_t GetLoginInfosCount() = 0;
    // 15: copies saved account number index (0-based) into info; returns 0.
    virtual int32_t GetLoginInfos(int32_t index, ILoginInfo* info) = 0;
    // 16
    virtual int32_t SaveLoginInfo(ILoginInfo* info) = 0;
    // 17: appends one new ILoginInfo object per saved account; returns 0.
    virtual int32_t LoadLoginInfos(ILoginInfoCollection* list) = 0;
    // 18
    virtual int32_t SaveLoginInfos(ILoginInfoCollection* list) = 0;
    // 19: 1 when the account section was copied into info, else 0.
    virtual int32_t LoadSectionLoginInfo(const char16_t* section, ILoginInfo* info) = 0;
    // 20
    virtual int32_t SaveSectionLoginInfo(const char16_t* section, ILoginInfo* info) = 0;
    // 21: takes effect at once, on the calling thread.
    virtual void SetExitingFlag(int32_t exiting) = 0;

protected:
    ~IApplication() = default;
};

// The login manager. Arguments named reserved are ignored.
class ILoginManager : public IEventsContainer {
public:
    // 9
    virtual IApplication* get_App() = 0;
    // 10
    virtual int32_t GetLoginInfo(ILoginInfo* info) = 0;
    // 11
    virtual int32_t IsLogined() = 0;
    // 12
    virtual int32_t CancelLogining() = 0;
    // 13
    virtual int32_t LoginByAuto(intptr_t reserved1, intptr_t reserved2,
                                IEventParamsInfo* params) = 0;
    // 14
    virtual int32_t LoginByManual(HWND parent, IPVCUnknown* caller, intptr_t reserved,
                                  IEventParamsInfo* params) = 0;
    // 15
    virtual int32_t LoginByAccount(const char16_t* userName, const char16_t* password,
                                   intptr_t reserved1, intptr_t reserved2, intptr_t reserved3,
                                   IEventParamsInfo* params) = 0;
    // 16
    virtual int32_t LoginByCookie(const char16_t* userName, const char16_t* cookie,
                                  int32_t accountType, intptr_t reserved1, intptr_t reserved2,
                                  IEventParamsInfo* params) = 0;
    // 17: with a parent window the user confirms; without one the logout runs at once, and
    // forgets the saved cookies when params carries kClearSavedPasswordKey = "1".
    virtual int32_t Logout(HWND parent, intptr_t reserved, IEventParamsInfo* params) = 0;
    // 18
    virtual int32_t EnrolByManual(HWND parent, IPVCUnknown* caller, intptr_t reserved,
                                  IEventParamsInfo* params) = 0;
    // 19
    virtual int32_t IsEnhSecurity() = 0;
    // 20: 1 with *encrypted set (a BSTR), else 0.
    virtual int32_t EncryptString(const char16_t* context, const char16_t* plainText,
                                  BSTR* encrypted) = 0;
    // 21: 1 on success; *plainText is set (a BSTR) in either case.
    virtual int32_t DecryptString(const char16_t* context, const char16_t* encryptedText,
                                  BSTR* plainText) = 0;
    // 22
    virtual int32_t SyncLoginWeb() = 0;
    // 23
    virtual int32_t SyncLogoutWeb() = 0;
    // 24
    virtual int32_t LoadFileSyncInfo(int32_t fileType, IFileSyncInfo* info) = 0;
    // 25
    virtual int32_t SaveFileSyncInfo(int32_t fileType, IFileSyncInfo* info) = 0;
    // 26
    virtual int32_t ValidFileSyncInfoByLocalMd5(int32_t fileType, const char16_t* filePath) = 0;
    // 27
    virtual int32_t UpdateFileSyncInfoByLocalMd5(int32_t fileType, const char16_t* filePath) = 0;
    // 28
    virtual int32_t AllocLogoutCode() = 0;
    // 29
    virtual int32_t FreeLogoutCode(int32_t code) = 0;
    // 30
    virtual int32_t VerifyPassword() = 0;
    // 31: 1 while an account is logged in or logging out.
    virtual int32_t IsLoginedEx() = 0;

protected:
    ~ILoginManager() = default;
};

// The network manager: every method queues a transfer and reports its outcome as events. tag is
// handed back with the task; text4, text5, text6 and options go to the incremental sync module.
class INetworkManager : public IEventsContainer {
public:
    // 9
    virtual IApplication* get_App() = 0;
    // 10
    virtual int32_t DownloadFile(const char16_t* localPath, int32_t fileType,
                                 const char16_t* moduleVersion, int32_t mode, intptr_t tag,
                                 IEventParamsInfo* params) = 0;
    // 11
    virtual int32_t UploadFile(const char16_t* localPath, int32_t fileType,
                               const char16_t* moduleVersion, int32_t mode, intptr_t tag,
                               IEventParamsInfo* params) = 0;
    // 12
    virtual int32_t IncrementDownloadFile(const char16_t* localPath, const char16_t* categoryName,
                                          const char16_t* dataFolder, const char16_t* text4,
                                          const char16_t* text5, int32_t options, intptr_t tag,
                                          IEventParamsInfo* params) = 0;
    // 13
    virtual int32_t IncrementUploadFile(const char16_t* localPath, const char16_t* categoryName,
                                        const char16_t* dataFolder, const char16_t* text4,
                                        const char16_t* text6, int32_t options, intptr_t tag,
                                        IEventParamsInfo* params) = 0;
    // 14
    virtual int32_t DownloadHeadImage(const char16_t* url, intptr_t tag,
                                      IEventParamsInfo* params) = 0;

protected:
    ~INetworkManager() = default;
};

// The main-window manager.
class IMainWndManager : public IEventsContainer {
public:
    // 9
    virtual IApplication* get_App() = 0;
    // 10: hands the command and its two values to the command router; returns 0.
    virtual int32_t Command(int32_t command, int32_t value1, int32_t value2, intptr_t reserved1,
                            intptr_t reserved2) = 0;

protected:
    ~IMainWndManager() = default;
};

// The login information of one account.
class ILoginInfo : public IPVCDispatch {
public:
    virtual BSTR get_UserName() = 0;                              // 6
    virtual void put_UserName(const char16_t* value) = 0;         // 7
    virtual BSTR get_Password() = 0;                              // 8
    virtual void put_Password(const char16_t* value) = 0;         // 9
    virtual int32_t get_AccountType() = 0;                        // 10
    virtual void put_AccountType(int32_t value) = 0;              // 11
    virtual BSTR get_NickName() = 0;                              // 12
    virtual void put_NickName(const char16_t* value) = 0;         // 13
    virtual BSTR get_Email() = 0;                                 // 14
    virtual void put_Email(const char16_t* value) = 0;            // 15
    virtual BSTR get_UID() = 0;                                   // 16
    virtual void put_UID(const char16_t* value) = 0;              // 17
    virtual BSTR get_OrbZID() = 0;                                // 18
    virtual void put_OrbZID(const char16_t* value) = 0;           // 19
    virtual BSTR get_QT() = 0;                                    // 20
    virtual void put_QT(const char16_t* value) = 0;               // 21
    virtual BSTR get_Q() = 0;                                     // 22
    virtual void put_Q(const char16_t* value) = 0;                // 23
    virtual BSTR get_T() = 0;                                     // 24
    virtual void put_T(const char16_t* value) = 0;                // 25
    virtual BSTR get_AppUserDataPath() = 0;                       // 26
    virtual void put_AppUserDataPath(const char16_t* value) = 0;  // 27
    virtual BSTR get_UserHeadPath() = 0;                          // 28
    virtual void put_UserHeadPath(const char16_t* value) = 0;     // 29
    virtual BSTR get_UserMd5() = 0;                               // 30
    virtual void put_UserMd5(const char16_t* value) = 0;          // 31
    virtual int32_t get_IsAuto() = 0;                             // 32
    virtual void put_IsAuto(int32_t value) = 0;                   // 33
    virtual int32_t get_IsSavePass() = 0;                         // 34
    virtual void put_IsSavePass(int32_t value) = 0;               // 35
    virtual int32_t get_LoginStatus() = 0;                        // 36
    virtual void put_LoginStatus(int32_t value) = 0;              // 37
    virtual int32_t get_LoginType() = 0;                          // 38
    virtual void put_LoginType(int32_t value) = 0;                // 39
    virtual BSTR get_SectionName() = 0;                           // 40
    virtual void put_SectionName(const char16_t* value) = 0;      // 41

protected:
    ~ILoginInfo() = default;
};

// The backup bookkeeping of one category. Times are seconds since 1970; a put stores the 32-bit
// value with the high half of the stored 64-bit time cleared.
class IFileSyncInfo : public IPVCDispatch {
public:
    virtual int32_t get_FileType() = 0;                         // 6
    virtual void put_FileType(int32_t value) = 0;               // 7
    virtual BSTR get_LastServerMd5() = 0;                       // 8
    virtual void put_LastServerMd5(const char16_t* value) = 0;  // 9
    virtual BSTR get_LocalMd5() = 0;                            // 10
    virtual void put_LocalMd5(const char16_t* value) = 0;       // 11
    virtual int32_t get_LastSyncTime() = 0;                     // 12
    virtual void put_LastSyncTime(int32_t value) = 0;           // 13
    virtual int32_t get_LastUploadTime() = 0;                   // 14
    virtual void put_LastUploadTime(int32_t value) = 0;         // 15
    virtual BSTR get_Param() = 0;                               // 16
    virtual void put_Param(const char16_t* value) = 0;          // 17
    virtual int32_t get_UploadError() = 0;                      // 18
    virtual void put_UploadError(int32_t value) = 0;            // 19

protected:
    ~IFileSyncInfo() = default;
};

// The parameters of a call and of its events. Context may carry a pointer (a listener answers a
// main-window query through it), so it is pointer-sized.
class IEventParamsInfo : public IPVCDispatch {
public:
    virtual BSTR get_ID() = 0;                        // 6
    virtual void put_ID(const char16_t* value) = 0;   // 7
    virtual intptr_t get_Context() = 0;               // 8
    virtual void put_Context(intptr_t value) = 0;     // 9
    virtual BSTR get_Tag() = 0;                       // 10
    virtual void put_Tag(const char16_t* value) = 0;  // 11
    virtual int32_t get_Asyn() = 0;                   // 12
    virtual void put_Asyn(int32_t value) = 0;         // 13
    // 14: 1 with *value set (a BSTR) when the key exists, else 0 with *value untouched.
    virtual int32_t get_KeyValue(const char16_t* key, BSTR* value) = 0;
    // 15: sets or replaces the pair.
    virtual void put_KeyValue(const char16_t* key, const char16_t* value) = 0;
    // 16: walks the pairs in key order with one walk shared by the whole process: *position 0
    // starts at this object's first pair, any other value takes the next one. 1 with *key and
    // *value set (BSTRs) and *position incremented, or 0 with *position 0 at the end.
    virtual int32_t get_NextKey(int32_t* position, BSTR* key, BSTR* value) = 0;
    // 17: removes every pair.
    virtual void clear_KeyValue() = 0;

protected:
    ~IEventParamsInfo() = default;
};

// Event interfaces, implemented by listeners. The plug-in first asks a listener's GetIDsOfNames
// for the event's name and calls the method only when the number it gets is not 0. A Begin event
// passes answer, where a non-zero value stops the delivery; an End event passes the operation's
// result (or data) first; a Process event passes the parameters only. Methods return an HRESULT.
class IApplicationEvent : public IPVCDispatch {
public:
    // 6
    virtual HRESULT OnInit_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 7
    virtual HRESULT OnInit_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 8
    virtual HRESULT OnExit_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 9
    virtual HRESULT OnExit_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 10
    virtual HRESULT OnServerStateInfo_Changed(IEventParamsInfo* params) = 0;
    // 11
    virtual HRESULT OnFileSyncInfo_Changed(intptr_t data, IEventParamsInfo* params) = 0;

protected:
    ~IApplicationEvent() = default;
};

class ILoginManagerEvent : public IPVCDispatch {
public:
    // 6
    virtual HRESULT OnLogin_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 7
    virtual HRESULT OnLogout_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 8
    virtual HRESULT OnLogout_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 9
    virtual HRESULT OnEnrol_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 10
    virtual HRESULT OnDownloadKey_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 11
    virtual HRESULT OnDownloadKey_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 12
    virtual HRESULT OnDownloadKey_Process(IEventParamsInfo* params) = 0;
    // 13
    virtual HRESULT OnUpdateKey(intptr_t result, IEventParamsInfo* params) = 0;
    // 14
    virtual HRESULT OnCancelLogining(IEventParamsInfo* params) = 0;

protected:
    ~ILoginManagerEvent() = default;
};

class INetworkManagerEvent : public IPVCDispatch {
public:
    // 6
    virtual HRESULT OnDownloadFile_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 7
    virtual HRESULT OnDownloadFile_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 8
    virtual HRESULT OnDownloadFile_Process(IEventParamsInfo* params) = 0;
    // 9
    virtual HRESULT OnUploadFile_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 10
    virtual HRESULT OnUploadFile_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 11
    virtual HRESULT OnUploadFile_Process(IEventParamsInfo* params) = 0;
    // 12
    virtual HRESULT OnIncrementDownloadFile_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 13
    virtual HRESULT OnIncrementDownloadFile_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 14
    virtual HRESULT OnIncrementDownloadFile_Process(IEventParamsInfo* params) = 0;
    // 15
    virtual HRESULT OnIncrementUploadFile_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 16
    virtual HRESULT OnIncrementUploadFile_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 17
    virtual HRESULT OnIncrementUploadFile_Process(IEventParamsInfo* params) = 0;
    // 18
    virtual HRESULT OnDownloadHeadImage_Begin(IEventParamsInfo* params, int32_t* answer) = 0;
    // 19
    virtual HRESULT OnDownloadHeadImage_End(intptr_t result, IEventParamsInfo* params) = 0;
    // 20
    virtual HRESULT OnDownloadHeadImage_Process(IEventParamsInfo* params) = 0;

protected:
    ~INetworkManagerEvent() = default;
};

// Main-window commands raised to listeners: the command number and its two values.
class IMainWndManagerEvent : public IPVCDispatch {
public:
    // 6
    virtual HRESULT OnCommand(int32_t command, int32_t value1, int32_t value2,
                              IEventParamsInfo* params) = 0;
    // 7
    virtual HRESULT OnCommandEx(int32_t command, int32_t value1, int32_t value2,
                                IEventParamsInfo* params, int32_t* answer) = 0;

protected:
    ~IMainWndManagerEvent() = default;
};

}  // namespace DovezIduve3
