/*
 * Implements the login information automation object, an ILoginInfo whose properties each read or
 * write one field of the held LoginInfoRecord. String getters return a new BSTR built by MakeBstr
 * from the stored text, and string setters store whatever ArgumentText makes of the argument.
 * Integer properties are copied as they are, except LoginStatus, which is cast between int32_t and
 * the record's LoginStatus type. ReadFrom and WriteTo move all eighteen properties between a
 * record and any ILoginInfo, in the same property order, so a host's object can be snapshotted
 * into a record and later restored.
 */
#include "automation/LoginInfo.h"

#include "automation/AutomationStrings.h"
#include "automation/AutomationTables.h"

// Registers the object as counted under kLoginInfoTable, so GetIDsOfNames answers from that table
// and Release destroys it at zero; m_record keeps its defaults.
CLoginInfo::CLoginInfo() : CPVCObject(kLoginInfoTable, CPVCObjectCore::kCounted) {}

// Same registration as the default constructor, starting from a copy of record instead of the
// defaults.
CLoginInfo::CLoginInfo(const LoginInfoRecord& record)
    : CPVCObject(kLoginInfoTable, CPVCObjectCore::kCounted), m_record(record) {}

// Works only through the ILoginInfo interface, so it reads this class and any other implementation
// alike; each string property goes through TakeBstr before it is stored.
LoginInfoRecord CLoginInfo::ReadFrom(DovezIduve3::ILoginInfo& info) {
    LoginInfoRecord record;
    record.userName = TakeBstr(info.get_UserName());
    record.password = TakeBstr(info.get_Password());
    record.accountType = info.get_AccountType();
    record.nickName = TakeBstr(info.get_NickName());
    record.email = TakeBstr(info.get_Email());
    record.uid = TakeBstr(info.get_UID());
    record.orbZid = TakeBstr(info.get_OrbZID());
    record.qt = TakeBstr(info.get_QT());
    record.q = TakeBstr(info.get_Q());
    record.t = TakeBstr(info.get_T());
    record.appUserDataPath = TakeBstr(info.get_AppUserDataPath());
    record.userHeadPath = TakeBstr(info.get_UserHeadPath());
    record.userMd5 = TakeBstr(info.get_UserMd5());
    record.isAuto = info.get_IsAuto();
    record.isSavePass = info.get_IsSavePass();
    // The interface carries the status as a plain int32_t; it is cast to LoginStatus without any
    // range check here.
    record.loginStatus = static_cast<LoginStatus>(info.get_LoginStatus());
    record.loginType = info.get_LoginType();
    record.sectionName = TakeBstr(info.get_SectionName());
    return record;
}

// Each string is handed over as c_str() of record's own field, which stays valid for the duration
// of each put call while record is not changed.
void CLoginInfo::WriteTo(const LoginInfoRecord& record, DovezIduve3::ILoginInfo& info) {
    info.put_UserName(record.userName.c_str());
    info.put_Password(record.password.c_str());
    info.put_AccountType(record.accountType);
    info.put_NickName(record.nickName.c_str());
    info.put_Email(record.email.c_str());
    info.put_UID(record.uid.c_str());
    info.put_OrbZID(record.orbZid.c_str());
    info.put_QT(record.qt.c_str());
    info.put_Q(record.q.c_str());
    info.put_T(record.t.c_str());
    info.put_AppUserDataPath(record.appUserDataPath.c_str());
    info.put_UserHeadPath(record.userHeadPath.c_str());
    info.put_UserMd5(record.userMd5.c_str());
    info.put_IsAuto(record.isAuto);
    info.put_IsSavePass(record.isSavePass);
    // Mirror of the cast in ReadFrom, so a status survives a WriteTo and ReadFrom round trip as
    // the same integer.
    info.put_LoginStatus(static_cast<int32_t>(record.loginStatus));
    info.put_LoginType(record.loginType);
    info.put_SectionName(record.sectionName.c_str());
}

// Builds a fresh BSTR from the stored text on every call rather than handing out the record's
// buffer.
BSTR CLoginInfo::get_UserName() {
    return MakeBstr(m_record.userName);
}
// The stored text is what ArgumentText returns for value; the getter hands it back unchanged.
void CLoginInfo::put_UserName(const char16_t* value) {
    m_record.userName = ArgumentText(value);
}

BSTR CLoginInfo::get_Password() {
    return MakeBstr(m_record.password);
}
void CLoginInfo::put_Password(const char16_t* value) {
    m_record.password = ArgumentText(value);
}

int32_t CLoginInfo::get_AccountType() {
    return m_record.accountType;
}
void CLoginInfo::put_AccountType(int32_t value) {
    m_record.accountType = value;
}

BSTR CLoginInfo::get_NickName() {
    return MakeBstr(m_record.nickName);
}
void CLoginInfo::put_NickName(const char16_t* value) {
    m_record.nickName = ArgumentText(value);
}

BSTR CLoginInfo::get_Email() {
    return MakeBstr(m_record.email);
}
void CLoginInfo::put_Email(const char16_t* value) {
    m_record.email = ArgumentText(value);
}

BSTR CLoginInfo::get_UID() {
    return MakeBstr(m_record.uid);
}
void CLoginInfo::put_UID(const char16_t* value) {
    m_record.uid = ArgumentText(value);
}

BSTR CLoginInfo::get_OrbZID() {
    return MakeBstr(m_record.orbZid);
}
void CLoginInfo::put_OrbZID(const char16_t* value) {
    m_record.orbZid = ArgumentText(value);
}

BSTR CLoginInfo::get_QT() {
    return MakeBstr(m_record.qt);
}
void CLoginInfo::put_QT(const char16_t* value) {
    m_record.qt = ArgumentText(value);
}

BSTR CLoginInfo::get_Q() {
    return MakeBstr(m_record.q);
}
void CLoginInfo::put_Q(const char16_t* value) {
    m_record.q = ArgumentText(value);
}

BSTR CLoginInfo::get_T() {
    return MakeBstr(m_record.t);
}
void CLoginInfo::put_T(const char16_t* value) {
    m_record.t = ArgumentText(value);
}

BSTR CLoginInfo::get_AppUserDataPath() {
    return MakeBstr(m_record.appUserDataPath);
}
void CLoginInfo::put_AppUserDataPath(const char16_t* value) {
    m_record.appUserDataPath = ArgumentText(value);
}

BSTR CLoginInfo::get_UserHeadPath() {
    return MakeBstr(m_record.userHeadPath);
}
void CLoginInfo::put_UserHeadPath(const char16_t* value) {
    m_record.userHeadPath = ArgumentText(value);
}

BSTR CLoginInfo::get_UserMd5() {
    return MakeBstr(m_record.userMd5);
}
void CLoginInfo::put_UserMd5(const char16_t* value) {
    m_record.userMd5 = ArgumentText(value);
}

int32_t CLoginInfo::get_IsAuto() {
    return m_record.isAuto;
}
void CLoginInfo::put_IsAuto(int32_t value) {
    m_record.isAuto = value;
}

int32_t CLoginInfo::get_IsSavePass() {
    return m_record.isSavePass;
}
void CLoginInfo::put_IsSavePass(int32_t value) {
    m_record.isSavePass = value;
}

int32_t CLoginInfo::get_LoginStatus() {
    return static_cast<int32_t>(m_record.loginStatus);
}
// Any integer is accepted and stored through the cast; get_LoginStatus returns the same integer.
void CLoginInfo::put_LoginStatus(int32_t value) {
    m_record.loginStatus = static_cast<LoginStatus>(value);
}

int32_t CLoginInfo::get_LoginType() {
    return m_record.loginType;
}
void CLoginInfo::put_LoginType(int32_t value) {
    m_record.loginType = value;
}

BSTR CLoginInfo::get_SectionName() {
    return MakeBstr(m_record.sectionName);
}
void CLoginInfo::put_SectionName(const char16_t* value) {
    m_record.sectionName = ArgumentText(value);
}
