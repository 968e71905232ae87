// The whole-file download of one backup category: asks the sync server for the packed file,
// checks the answer's check number and MD5, and restores the local file from it. The local file
// is replaced (atomically) only after the MD5 check passed and the content unpacked completely;
// every failure leaves it as it was. Events 2000 (Begin) and 2001 (End, with the result code).
// Runs once on the sync worker.
#pragma once

#include "tasks/BaseTask.h"

class CTaskDownloadFile : public CBaseTask {
public:
    static constexpr int32_t kEventBegin = 2000;
    static constexpr int32_t kEventEnd = 2001;
    static constexpr const char16_t* kReportName = u"favorites_downloadfile";

    CTaskDownloadFile(FileTransferParams params, const LoginResultInfo& info,
                      const CDataCacheInfo& cache, TaskEventTemplate events);

    static void HttpCallback(int code, const char* data, int length, void* userData,
                             CHttpTransferEx* transfer);

private:
    int Transfer() override;
    int AfterProcessDownloadFile(int code, Attempt& attempt);
    // Unpacks the packed file over the local file; false leaves the local file untouched.
    bool Restore(const std::u16string& packedFile);

    std::u16string m_packedFile;
    Attempt* m_attempt = nullptr;
};
