/*
 * Uploads one category's packed file. Transfer packs the local file in memory. Upload decides from
 * the stored sync record whether the server already holds the content, otherwise sends the bytes,
 * the MD5 values and the cookies with a fresh check number. HttpDownloadCallback reads the result
 * through m_attempt while Exchange runs. KeepBookkeeping records the outcome in the category's
 * sync store.
 */
#include "tasks/TaskUploadFile.h"

#include "common/Digest.h"
#include "common/HttpTransferEx.h"
#include "nimbo/Format.h"
#include "nimbo/Strings.h"
#include "storage/FileSyncStore.h"
#include "support/DailyLog.h"
#include "tasks/AccountRequests.h"
#include "tasks/PackedFile.h"

CTaskUploadFile::CTaskUploadFile(FileTransferParams params, const LoginResultInfo& info,
                                 const CDataCacheInfo& cache, TaskEventTemplate events)
    : CBaseTask(std::move(params), info, cache, std::move(events), kEventBegin, kEventEnd) {}

// The packed bytes stay in memory: nothing is written beside the user's file.
int CTaskUploadFile::Transfer() {
    std::string packed;
    if (!CPackedFile::PackFile(Params().localPath, packed)) {
        // A file that cannot be packed returns kNoFile before any exchange, follow-up or
        // bookkeeping.
        return SyncResult::kNoFile;
    }
    bool skipped = false;
    const int code = Upload(packed, skipped);
    // Skipped uploads (no login, or unchanged content) get no follow-up.
    if (!skipped) {
        FollowUp(code);
    }
    return code;
}

int CTaskUploadFile::Upload(const std::string& packed, bool& skipped) {
    if (Info().orbZid.empty()) {
        skipped = true;
        return SyncResult::kLoginInvalid;
    }
    const CFileSyncStore store(Info().appUserDataPath);
    const FileSyncRecord record = store.Load(Params().fileType);
    // The always-sent category keeps its stored local MD5 and is never skipped; every other
    // category recomputes the MD5 and stores it before comparing.
    std::u16string localMd5 = record.localMd5;
    if (Params().fileType != kAlwaysSentType) {
        localMd5 = nimbo::AnsiToWide(CDigest::Md5Hex(packed));
        store.SetLocalMd5(Params().fileType, localMd5);
        // When the packed content matches what the server last held, the upload returns kUnchanged
        // and nothing is sent or booked.
        if (localMd5 == record.lastServerMd5) {
            skipped = true;
            return SyncResult::kUnchanged;
        }
    }

    Attempt attempt;
    attempt.checkNumber = MakeVerifyToken();
    // As with the download, the stack attempt is reachable from the static callback only while
    // Exchange runs.
    m_attempt = &attempt;
    // The packed size goes into the query, so 1234 bytes give "filesize=1234&".
    const std::u16string size = nimbo::FormatWide(u"filesize=%d&", static_cast<int>(packed.size()));
    std::unique_ptr<CHttpTransferEx> transfer = CHttpTransferEx::Create(
        BuildUrl(u"upload.php", size, record.param, attempt.checkNumber).c_str(),
        &HttpDownloadCallback, this);
    transfer->AddFormField(u"local_md5", localMd5.c_str());
    transfer->AddFormField(u"last_server_md5", record.lastServerMd5.c_str());
    transfer->AddFormField(u"t", Info().qt.c_str());
    transfer->AddFormFile(u"data", packed.data(), static_cast<int>(packed.size()));
    Exchange(*transfer, attempt, kReportName);
    m_attempt = nullptr;

    // An answer that does not echo the check number did not come from the sync server: whether
    // the file arrived is unknown, so the upload is reported as failed (-15), never as unchanged.
    KeepBookkeeping(attempt.code, localMd5);
    return attempt.code;
}

void CTaskUploadFile::HttpDownloadCallback(int code, const char* data, int length, void* userData,
                                           CHttpTransferEx* transfer) {
    auto* task = static_cast<CTaskUploadFile*>(userData);
    Attempt& attempt = *task->m_attempt;
    if (!AcceptAnswer(code, data, length, *transfer, attempt,
                      u"CTaskUploadFile::HttpDownloadCallback error, http return %d, "
                      u"HttpDownloadCallback ret %d")) {
        return;
    }
    attempt.code = GetResponseResult(data, length, task->Message());
}

void CTaskUploadFile::KeepBookkeeping(int code, const std::u16string& localMd5) const {
    const CFileSyncStore store(Info().appUserDataPath);
    const int32_t type = Params().fileType;
    // Codes meaning the request never reached the server or got no result are not counted.
    const bool counted = code != SyncResult::kLoginInvalid && code != SyncResult::kSendFailed &&
                         code != SyncResult::kNoResult;
    // The branches are tested in order. For type 1 with kHttpFailed, counted is true, so success
    // without an MD5 is recorded, and the failure branch below never runs. Codes matched by no
    // branch leave the store untouched.
    if (code == SyncResult::kUnchanged || (type == kAlwaysSentType && counted)) {
        store.RecordUpload(type, true, nullptr);
    } else if (code == SyncResult::kServerTook || code == SyncResult::kServerTookToo) {
        // Only an upload the server took records the local MD5 as the server's.
        store.RecordUpload(type, true, &localMd5);
    } else if (code == SyncResult::kHttpFailed || code == SyncResult::kNoFile ||
               code == SyncResult::kNoLogin) {
        store.RecordUpload(type, false, nullptr);
    }
}
