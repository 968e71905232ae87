// The host's own login information object, which the plug-in fills through ILoginInfo (the
// host's GetLoginInfo, LoadLoginInfo): plain fields behind the properties. The host owns it, so
// AddRef and Release only count. One thread at a time.
#pragma once

#include <string>

#include "HostObject.h"

namespace nimbo::host {

// Each property pair reads or writes one member of m_fields. Text getters hand back a new BSTR
// that the plug-in must free, while Get lets host code read every field at once without copying.
class HostLoginInfo final : public HostObject<DovezIduve3::ILoginInfo> {
public:
    // This is a plain copy of every property. It is kept as one struct so the host can read the
    // whole record through Get once the plug-in has filled it.
    struct Fields {
        std::u16string userName, password, nickName, email, uid, orbZid, qt, q, t;
        std::u16string appUserDataPath, userHeadPath, userMd5, sectionName;
        int32_t accountType = 0;
        // isAuto starts at 1 while the other flags start at 0, so a record the plug-in never
        // touches reads as automatic.
        int32_t isAuto = 1;
        int32_t isSavePass = 0;
        int32_t loginStatus = 0;
        int32_t loginType = 0;
    };

    HostLoginInfo() : HostObject(DovezIduve3::InterfaceName::kILoginInfo) {}
    HostLoginInfo(const HostLoginInfo&) = delete;
    HostLoginInfo& operator=(const HostLoginInfo&) = delete;

    // The reference stays valid only while this object lives, and it shows any later put_ call.
    const Fields& Get() const { return m_fields; }

    BSTR get_UserName() override { return Text(m_fields.userName); }
    // Each put_ copies the text, so the caller's buffer need not outlive the call.
    void put_UserName(const char16_t* v) override { Set(m_fields.userName, v); }
    BSTR get_Password() override { return Text(m_fields.password); }
    void put_Password(const char16_t* v) override { Set(m_fields.password, v); }
    int32_t get_AccountType() override { return m_fields.accountType; }
    void put_AccountType(int32_t v) override { m_fields.accountType = v; }
    BSTR get_NickName() override { return Text(m_fields.nickName); }
    void put_NickName(const char16_t* v) override { Set(m_fields.nickName, v); }
    BSTR get_Email() override { return Text(m_fields.email); }
    void put_Email(const char16_t* v) override { Set(m_fields.email, v); }
    BSTR get_UID() override { return Text(m_fields.uid); }
    void put_UID(const char16_t* v) override { Set(m_fields.uid, v); }
    BSTR get_OrbZID() override { return Text(m_fields.orbZid); }
    void put_OrbZID(const char16_t* v) override { Set(m_fields.orbZid, v); }
    BSTR get_QT() override { return Text(m_fields.qt); }
    void put_QT(const char16_t* v) override { Set(m_fields.qt, v); }
    BSTR get_Q() override { return Text(m_fields.q); }
    void put_Q(const char16_t* v) override { Set(m_fields.q, v); }
    BSTR get_T() override { return Text(m_fields.t); }
    void put_T(const char16_t* v) override { Set(m_fields.t, v); }
    BSTR get_AppUserDataPath() override { return Text(m_fields.appUserDataPath); }
    void put_AppUserDataPath(const char16_t* v) override { Set(m_fields.appUserDataPath, v); }
    BSTR get_UserHeadPath() override { return Text(m_fields.userHeadPath); }
    void put_UserHeadPath(const char16_t* v) override { Set(m_fields.userHeadPath, v); }
    BSTR get_UserMd5() override { return Text(m_fields.userMd5); }
    void put_UserMd5(const char16_t* v) override { Set(m_fields.userMd5, v); }
    int32_t get_IsAuto() override { return m_fields.isAuto; }
    void put_IsAuto(int32_t v) override { m_fields.isAuto = v; }
    int32_t get_IsSavePass() override { return m_fields.isSavePass; }
    void put_IsSavePass(int32_t v) override { m_fields.isSavePass = v; }
    int32_t get_LoginStatus() override { return m_fields.loginStatus; }
    void put_LoginStatus(int32_t v) override { m_fields.loginStatus = v; }
    int32_t get_LoginType() override { return m_fields.loginType; }
    void put_LoginType(int32_t v) override { m_fields.loginType = v; }
    BSTR get_SectionName() override { return Text(m_fields.sectionName); }
    void put_SectionName(const char16_t* v) override { Set(m_fields.sectionName, v); }

private:
    // This allocates anew on each call, so two reads of one field give two separate strings.
    static BSTR Text(const std::u16string& value);
    // A null text from the plug-in is stored as empty, so getters on a field that was never set,
    // or was set to null, return an empty text.
    static void Set(std::u16string& field, const char16_t* value) { field = value ? value : u""; }

    // Every property lives here; the base class holds only the interface name and the reference
    // count.
    Fields m_fields;
};

}  // namespace nimbo::host
