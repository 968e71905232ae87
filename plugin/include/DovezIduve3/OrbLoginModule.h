// The interfaces of the sibling login module OrbLogin.so, as the plug-in and the module compile
// against them. The plug-in relies on the slots the comments number; reserved slots keep the
// table's layout and answer E_FAIL. Conventions as in Automation.h: slots 0 to 3 are those of
// IPVCUnknown, integers are int32_t, strings are UTF-16, string results are BSTRs the caller frees,
// and objects handed out carry a reference the caller releases. Every call is made on the thread
// that initialised the module.
#pragma once

#include <cstdint>

#include "DovezIduve3/Automation.h"
#include "nimbo/Bstr.h"
#include "nimbo/WinTypes.h"

namespace DovezIduve3 {

// The module's entry point: stores the module's interface (with a reference) at *module.
inline constexpr const char* kLoginGetModuleW = "LoginGetModuleW";
using LoginGetModuleWFn = HRESULT (*)(void** module);

// Notices the module posts to the window it was given. kOrbNoticeLogin carries in lParam an
// OrbLoginNoticeRecord made with GlobalAlloc, which the receiver frees with GlobalFree;
// kOrbNoticeHeadPicture carries nothing.
inline constexpr UINT kOrbNoticeLogin = 4097;
inline constexpr UINT kOrbNoticeHeadPicture = 4098;

struct OrbLoginNoticeRecord {
    intptr_t kind;          // reserved, 0
    void* loginTaskRecord;  // the plug-in's login record the notice is about
};

// Names for QueryInterface on the module's interface: the two further interfaces.
inline constexpr const char16_t* kOrbSessionInterface = u"OrbLogin.ISession";
inline constexpr const char16_t* kOrbHeadPictureInterface = u"OrbLogin.IHeadPicture";

#define DOVEZIDUVE3_RESERVED_SLOT(n) \
    virtual HRESULT Reserved##n() {  \
        return E_FAIL;               \
    }

// One saved account of the module.
class IOrbAccount : public IPVCUnknown {
public:
    virtual BSTR GetUserName() = 0;        // 4
    virtual BSTR GetNickName() = 0;        // 5
    virtual int32_t GetAccountType() = 0;  // 6: 1 own account, 2 Sina Weibo, 3 RenRen, 5 Fetion
    virtual BSTR GetUid() = 0;             // 7
    virtual BSTR GetZid() = 0;             // 8: the account identifier
    virtual int32_t GetSavePass() = 0;     // 9
    virtual BSTR GetQ() = 0;               // 10
    virtual BSTR GetT() = 0;               // 11
    virtual void SetNickName(const char16_t* nickName) = 0;             // 12
    virtual void SetUid(const char16_t* uid) = 0;                       // 13
    virtual void SetZid(const char16_t* zid) = 0;                       // 14
    virtual void SetSavePass(int32_t savePass) = 0;                     // 15
    virtual void SetCookies(const char16_t* q, const char16_t* t) = 0;  // 16

protected:
    ~IOrbAccount() = default;
};

// The module's interface.
class IOrbLoginModule : public IPVCUnknown {
public:
    // 4: the window that receives the module's notices (null: none).
    virtual HRESULT SetNotifyWindow(HWND window) = 0;
    // 5: S_OK (>= 0) before anything else is called.
    virtual HRESULT Initialize() = 0;
    // 6: once at the end, when Initialize succeeded.
    virtual void Uninitialize() = 0;
    // 7: once at the end, also after a failed Initialize; drops the entry point's reference.
    virtual void ReleaseModule() = 0;
    // 8: a new account object, or null (also when it exists already).
    virtual IOrbAccount* CreateAccount(BSTR userName, int32_t accountType, const char16_t* empty,
                                       const char16_t* clientId, const char16_t* applicationKey,
                                       intptr_t reserved1, intptr_t reserved2) = 0;
    // 9: the number of saved accounts.
    virtual int32_t GetAccountCnt() = 0;
    // 10: fills list[0..count) with the saved accounts in order (null where none); returns the
    // number filled.
    virtual int32_t GetAccount(IOrbAccount** list, int32_t count) = 0;
    DOVEZIDUVE3_RESERVED_SLOT(11)
    DOVEZIDUVE3_RESERVED_SLOT(12)
    DOVEZIDUVE3_RESERVED_SLOT(13)
    DOVEZIDUVE3_RESERVED_SLOT(14)
    // 15: the existing account object, or null.
    virtual IOrbAccount* FindAccount(BSTR userName, int32_t accountType) = 0;

protected:
    ~IOrbLoginModule() = default;
};

// The first further interface: the module's session service.
class IOrbSession : public IPVCUnknown {
public:
    DOVEZIDUVE3_RESERVED_SLOT(4)
    DOVEZIDUVE3_RESERVED_SLOT(5)
    virtual void Uninitialize() = 0;    // 6
    virtual void ReleaseSession() = 0;  // 7: drops the reference QueryInterface gave
    DOVEZIDUVE3_RESERVED_SLOT(8)
    virtual void Stop(intptr_t reserved1, intptr_t reserved2) = 0;  // 9

protected:
    ~IOrbSession() = default;
};

// The second further interface: names the head picture of the current account.
class IOrbHeadPicture : public IPVCUnknown {
public:
    DOVEZIDUVE3_RESERVED_SLOT(4)
    DOVEZIDUVE3_RESERVED_SLOT(5)
    // 6: drops the reference QueryInterface gave.
    virtual void ReleaseHeadPicture() = 0;
    DOVEZIDUVE3_RESERVED_SLOT(7)
    virtual void Stop(intptr_t reserved1, intptr_t reserved2) = 0;  // 8
    DOVEZIDUVE3_RESERVED_SLOT(9)
    DOVEZIDUVE3_RESERVED_SLOT(10)
    DOVEZIDUVE3_RESERVED_SLOT(11)
    DOVEZIDUVE3_RESERVED_SLOT(12)
    DOVEZIDUVE3_RESERVED_SLOT(13)
    DOVEZIDUVE3_RESERVED_SLOT(14)
    DOVEZIDUVE3_RESERVED_SLOT(15)
    DOVEZIDUVE3_RESERVED_SLOT(16)
    DOVEZIDUVE3_RESERVED_SLOT(17)
    DOVEZIDUVE3_RESERVED_SLOT(18)
    DOVEZIDUVE3_RESERVED_SLOT(19)
    DOVEZIDUVE3_RESERVED_SLOT(20)
    DOVEZIDUVE3_RESERVED_SLOT(21)
    DOVEZIDUVE3_RESERVED_SLOT(22)
    DOVEZIDUVE3_RESERVED_SLOT(23)
    DOVEZIDUVE3_RESERVED_SLOT(24)
    DOVEZIDUVE3_RESERVED_SLOT(25)
    DOVEZIDUVE3_RESERVED_SLOT(26)
    DOVEZIDUVE3_RESERVED_SLOT(27)
    DOVEZIDUVE3_RESERVED_SLOT(28)
    DOVEZIDUVE3_RESERVED_SLOT(29)
    DOVEZIDUVE3_RESERVED_SLOT(30)
    DOVEZIDUVE3_RESERVED_SLOT(31)
    DOVEZIDUVE3_RESERVED_SLOT(32)
    DOVEZIDUVE3_RESERVED_SLOT(33)
    DOVEZIDUVE3_RESERVED_SLOT(34)
    DOVEZIDUVE3_RESERVED_SLOT(35)
    DOVEZIDUVE3_RESERVED_SLOT(36)
    DOVEZIDUVE3_RESERVED_SLOT(37)
    DOVEZIDUVE3_RESERVED_SLOT(38)
    DOVEZIDUVE3_RESERVED_SLOT(39)
    DOVEZIDUVE3_RESERVED_SLOT(40)
    DOVEZIDUVE3_RESERVED_SLOT(41)
    DOVEZIDUVE3_RESERVED_SLOT(42)
    DOVEZIDUVE3_RESERVED_SLOT(43)
    // 44: the head picture's path (zero-terminated, cut to capacity - 1 units); S_OK, or E_FAIL
    // with an empty text when there is none.
    virtual HRESULT GetHeadPicturePath(char16_t* path, int32_t capacity) = 0;

protected:
    ~IOrbHeadPicture() = default;
};

#undef DOVEZIDUVE3_RESERVED_SLOT

}  // namespace DovezIduve3
