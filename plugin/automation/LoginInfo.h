// The login information object: ILoginInfo over one LoginInfoRecord. A counted heap object
// (created with new, count 0, destroyed by Release); it is called directly, not carried across
// threads, so one thread at a time uses it. A new object holds the record's defaults: every
// string empty, AccountType 0, IsAuto 1, IsSavePass 0, LoginStatus 0.
#pragma once

#include "DovezIduve3/Automation.h"
#include "automation/PVCObject.h"
#include "storage/LoginInfoRecord.h"

class CLoginInfo : public CPVCObject<DovezIduve3::ILoginInfo> {
public:
    CLoginInfo();
    explicit CLoginInfo(const LoginInfoRecord& record);

    LoginInfoRecord& Record() { return m_record; }
    const LoginInfoRecord& Record() const { return m_record; }

    // The properties of any ILoginInfo (the host's own included) as a record; the fields without
    // a property keep their defaults.
    static LoginInfoRecord ReadFrom(DovezIduve3::ILoginInfo& info);
    // Sets every property of info from record.
    static void WriteTo(const LoginInfoRecord& record, DovezIduve3::ILoginInfo& info);

    BSTR get_UserName() override;
    void put_UserName(const char16_t* value) override;
    BSTR get_Password() override;
    void put_Password(const char16_t* value) override;
    int32_t get_AccountType() override;
    void put_AccountType(int32_t value) override;
    BSTR get_NickName() override;
    void put_NickName(const char16_t* value) override;
    BSTR get_Email() override;
    void put_Email(const char16_t* value) override;
    BSTR get_UID() override;
    void put_UID(const char16_t* value) override;
    BSTR get_OrbZID() override;
    void put_OrbZID(const char16_t* value) override;
    BSTR get_QT() override;
    void put_QT(const char16_t* value) override;
    BSTR get_Q() override;
    void put_Q(const char16_t* value) override;
    BSTR get_T() override;
    void put_T(const char16_t* value) override;
    BSTR get_AppUserDataPath() override;
    void put_AppUserDataPath(const char16_t* value) override;
    BSTR get_UserHeadPath() override;
    void put_UserHeadPath(const char16_t* value) override;
    BSTR get_UserMd5() override;
    void put_UserMd5(const char16_t* value) override;
    int32_t get_IsAuto() override;
    void put_IsAuto(int32_t value) override;
    int32_t get_IsSavePass() override;
    void put_IsSavePass(int32_t value) override;
    int32_t get_LoginStatus() override;
    void put_LoginStatus(int32_t value) override;
    int32_t get_LoginType() override;
    void put_LoginType(int32_t value) override;
    BSTR get_SectionName() override;
    void put_SectionName(const char16_t* value) override;

protected:
    ~CLoginInfo() override = default;

private:
    LoginInfoRecord m_record;
};
