/*
 * Implements IFileSyncInfo over a copied FileSyncRecord. ReadFrom and WriteTo move a whole record
 * out of, or into, any IFileSyncInfo through its getters and putters. Strings leave as new BSTRs
 * and are copied in, with null read as empty; the two times pass through LowHalf and FromLowHalf.
 */
#include "automation/FileSyncInfo.h"

#include "automation/AutomationStrings.h"
#include "automation/AutomationTables.h"

namespace {

// The low half of a stored time; the interface carries times as 32-bit values.
int32_t LowHalf(int64_t time) {
    // Truncates through uint32_t: 4294967301 (2^32 + 5) gives 5, and 4294967295 gives -1 as an
    // int32_t.
    return static_cast<int32_t>(static_cast<uint32_t>(time));
}

// A 32-bit time as stored: unsigned, the high half cleared.
int64_t FromLowHalf(int32_t value) {
    // Passing through uint32_t prevents sign extension: -1 becomes 4294967295, not -1. As a
    // result, only times below 2^32 survive a put and a get unchanged.
    return static_cast<int64_t>(static_cast<uint32_t>(value));
}

}  // namespace

CFileSyncInfo::CFileSyncInfo() : CPVCObject(kFileSyncInfoTable, CPVCObjectCore::kCounted) {}

CFileSyncInfo::CFileSyncInfo(const FileSyncRecord& record)
    : CPVCObject(kFileSyncInfoTable, CPVCObjectCore::kCounted), m_record(record) {}

FileSyncRecord CFileSyncInfo::ReadFrom(DovezIduve3::IFileSyncInfo& info) {
    FileSyncRecord record;
    record.fileType = info.get_FileType();
    record.lastServerMd5 = TakeBstr(info.get_LastServerMd5());
    record.localMd5 = TakeBstr(info.get_LocalMd5());
    // A time read this way is never above 4294967295, whatever the source stores.
    record.lastSyncTime = FromLowHalf(info.get_LastSyncTime());
    record.lastUploadTime = FromLowHalf(info.get_LastUploadTime());
    record.param = TakeBstr(info.get_Param());
    record.uploadError = info.get_UploadError();
    return record;
}

void CFileSyncInfo::WriteTo(const FileSyncRecord& record, DovezIduve3::IFileSyncInfo& info) {
    // The c_str pointers are valid only during each call; the callee keeps its own copy of each
    // string.
    info.put_FileType(record.fileType);
    info.put_LastServerMd5(record.lastServerMd5.c_str());
    info.put_LocalMd5(record.localMd5.c_str());
    info.put_LastSyncTime(LowHalf(record.lastSyncTime));
    info.put_LastUploadTime(LowHalf(record.lastUploadTime));
    info.put_Param(record.param.c_str());
    info.put_UploadError(record.uploadError);
}

int32_t CFileSyncInfo::get_FileType() {
    return m_record.fileType;
}
void CFileSyncInfo::put_FileType(int32_t value) {
    m_record.fileType = value;
}

BSTR CFileSyncInfo::get_LastServerMd5() {
    return MakeBstr(m_record.lastServerMd5);
}
void CFileSyncInfo::put_LastServerMd5(const char16_t* value) {
    m_record.lastServerMd5 = ArgumentText(value);
}

BSTR CFileSyncInfo::get_LocalMd5() {
    return MakeBstr(m_record.localMd5);
}
void CFileSyncInfo::put_LocalMd5(const char16_t* value) {
    m_record.localMd5 = ArgumentText(value);
}

int32_t CFileSyncInfo::get_LastSyncTime() {
    return LowHalf(m_record.lastSyncTime);
}
void CFileSyncInfo::put_LastSyncTime(int32_t value) {
    m_record.lastSyncTime = FromLowHalf(value);
}

int32_t CFileSyncInfo::get_LastUploadTime() {
    return LowHalf(m_record.lastUploadTime);
}
void CFileSyncInfo::put_LastUploadTime(int32_t value) {
    m_record.lastUploadTime = FromLowHalf(value);
}

BSTR CFileSyncInfo::get_Param() {
    return MakeBstr(m_record.param);
}
void CFileSyncInfo::put_Param(const char16_t* value) {
    m_record.param = ArgumentText(value);
}

int32_t CFileSyncInfo::get_UploadError() {
    return m_record.uploadError;
}
void CFileSyncInfo::put_UploadError(int32_t value) {
    m_record.uploadError = value;
}
