// The whole-file upload of one backup category: packs the local file, skips the exchange when the
// server already holds that content, otherwise posts the packed bytes with their MD5 and checks
// the answer's check number, then keeps the category's bookkeeping. The local file is only read.
// Events 2003 (Begin) and 2004 (End, with the result code). Runs once on the sync worker.
#pragma once

#include "tasks/BaseTask.h"

class CTaskUploadFile : public CBaseTask {
public:
    static constexpr int32_t kEventBegin = 2003;
    static constexpr int32_t kEventEnd = 2004;
    static constexpr const char16_t* kReportName = u"favorites_uploadfile";
    // The category whose uploads are always sent and whose bookkeeping counts any answer.
    static constexpr int32_t kAlwaysSentType = 1;

    CTaskUploadFile(FileTransferParams params, const LoginResultInfo& info,
                    const CDataCacheInfo& cache, TaskEventTemplate events);

    static void HttpDownloadCallback(int code, const char* data, int length, void* userData,
                                     CHttpTransferEx* transfer);

private:
    int Transfer() override;
    // The exchange and its bookkeeping; sets skipped when nothing had to be sent.
    int Upload(const std::string& packed, bool& skipped);
    void KeepBookkeeping(int code, const std::u16string& localMd5) const;

    Attempt* m_attempt = nullptr;
};
