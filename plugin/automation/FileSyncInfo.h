// The file sync information object: IFileSyncInfo over one FileSyncRecord. A counted heap object
// (created with new, count 0, destroyed by Release), called directly by one thread at a time.
// The two times cross the interface as 32-bit values: a get gives the low half of the stored
// 64-bit time, a put stores the value as unsigned, with the high half cleared.
#pragma once

#include "DovezIduve3/Automation.h"
#include "automation/PVCObject.h"
#include "storage/FileSyncRecord.h"

class CFileSyncInfo : public CPVCObject<DovezIduve3::IFileSyncInfo> {
public:
    CFileSyncInfo();
    explicit CFileSyncInfo(const FileSyncRecord& record);

    FileSyncRecord& Record() { return m_record; }
    const FileSyncRecord& Record() const { return m_record; }

    // The properties of any IFileSyncInfo (the host's own included) as a record.
    static FileSyncRecord ReadFrom(DovezIduve3::IFileSyncInfo& info);
    // Sets every property of info from record.
    static void WriteTo(const FileSyncRecord& record, DovezIduve3::IFileSyncInfo& info);

    int32_t get_FileType() override;
    void put_FileType(int32_t value) override;
    BSTR get_LastServerMd5() override;
    void put_LastServerMd5(const char16_t* value) override;
    BSTR get_LocalMd5() override;
    void put_LocalMd5(const char16_t* value) override;
    int32_t get_LastSyncTime() override;
    void put_LastSyncTime(int32_t value) override;
    int32_t get_LastUploadTime() override;
    void put_LastUploadTime(int32_t value) override;
    BSTR get_Param() override;
    void put_Param(const char16_t* value) override;
    int32_t get_UploadError() override;
    void put_UploadError(int32_t value) override;

protected:
    ~CFileSyncInfo() override = default;

private:
    FileSyncRecord m_record;
};
