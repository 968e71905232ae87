/*
 * Downloads one category's packed file and restores the local file from it. Transfer checks block
 * state, login and local path, then sends the request with a fresh check number. HttpCallback
 * parses the answer and writes any content to the packed file beside the local file.
 * AfterProcessDownloadFile then checks that file's MD5, restores from it and maps the outcome to a
 * result code.
 */
#include "tasks/TaskDownloadFile.h"

#include "common/Digest.h"
#include "common/HttpTransferEx.h"
#include "common/LocalFile.h"
#include "nimbo/Strings.h"
#include "storage/FileSyncStore.h"
#include "support/DailyLog.h"
#include "tasks/AccountRequests.h"
#include "tasks/PackedFile.h"

CTaskDownloadFile::CTaskDownloadFile(FileTransferParams params, const LoginResultInfo& info,
                                     const CDataCacheInfo& cache, TaskEventTemplate events)
    : CBaseTask(std::move(params), info, cache, std::move(events), kEventBegin, kEventEnd) {}

int CTaskDownloadFile::Transfer() {
    if (IsBlocked()) {
        return SyncResult::kBlocked;
    }
    // Set before the checks, so the packed path is known on every return; "C:\fav.dat" gives
    // "C:\fav.dat.zip".
    m_packedFile = Params().localPath + u".zip";
    if (Info().orbZid.empty()) {
        return SyncResult::kLoginInvalid;
    }
    // Without a local path the content could only land in the working folder.
    if (Params().localPath.empty()) {
        return SyncResult::kBadContent;
    }
    const FileSyncRecord record = CFileSyncStore(Info().appUserDataPath).Load(Params().fileType);

    // The attempt lives on this stack frame. m_attempt exposes it to the static callback only
    // while Exchange runs and is cleared right after, so no callback can outlive it through the
    // pointer.
    Attempt attempt;
    attempt.checkNumber = MakeVerifyToken();
    m_attempt = &attempt;
    std::unique_ptr<CHttpTransferEx> transfer = CHttpTransferEx::Create(
        BuildUrl(u"download.php", u"", record.param, attempt.checkNumber).c_str(), &HttpCallback,
        this);
    const bool wholeFile = Params().mode == FileTransferParams::kModeWholeFile;
    transfer->AddFormField(u"last_server_md5", wholeFile ? u"" : record.lastServerMd5.c_str());
    transfer->AddFormField(u"t", Info().qt.c_str());
    Exchange(*transfer, attempt, kReportName);
    m_attempt = nullptr;

    // An answer that does not echo the check number did not come from the sync server: nothing is
    // restored, and the download is reported as failed (-15), never as taken.
    const int code = AfterProcessDownloadFile(attempt.code, attempt);
    FollowUp(code);
    return code;
}

void CTaskDownloadFile::HttpCallback(int code, const char* data, int length, void* userData,
                                     CHttpTransferEx* transfer) {
    auto* task = static_cast<CTaskDownloadFile*>(userData);
    Attempt& attempt = *task->m_attempt;
    if (!AcceptAnswer(code, data, length, *transfer, attempt,
                      u"CTaskDownloadFile::HttpCallback error, http return %d, HttpCallback ret "
                      u"%d")) {
        return;
    }
    if (data == nullptr || length <= 0) {
        CDailyLog::Instance().Write(u"CTaskDownloadFile::HttpCallback error, lpRetData error. %d",
                                    -1);
        attempt.code = SyncResult::kHttpFailed;
        return;
    }
    attempt.code = GetResponseResult(data, length, task->Message());
    // Only these two results carry content; when it cannot be written to the packed file with its
    // MD5, the answer counts as bad content.
    if ((attempt.code == SyncResult::kServerTook || attempt.code == SyncResult::kUnchanged) &&
        !GetResponseFileContent(data, length, task->m_packedFile, attempt.serverMd5)) {
        attempt.code = SyncResult::kBadContent;
    }
}

int CTaskDownloadFile::AfterProcessDownloadFile(int code, Attempt& attempt) {
    // Any other result has no content to restore: the packed file is removed and the code passes
    // through unchanged.
    if (code != SyncResult::kServerTook && code != SyncResult::kUnchanged) {
        CLocalFile::Delete(m_packedFile);
        return code;
    }
    std::string packed;
    CLocalFile::Read(m_packedFile, packed);
    const std::u16string md5 = nimbo::AnsiToWide(CDigest::Md5Hex(packed));
    int result = code;
    // A missing server MD5 always fails the check, even when the local file is empty.
    if (attempt.serverMd5.empty() || attempt.serverMd5 != md5) {
        CDailyLog::Instance().Write(
            u"CTaskDownloadFile::AfterProcessDownloadFile file error: md5 error. Local[%s] == "
            u"Server[%s]",
            md5.c_str(), attempt.serverMd5.c_str());
        result = SyncResult::kBadContent;
    } else if (!packed.empty()) {
        Events().params.tag = md5;
        // When restoring fails, the server's result picks the code: kUnchanged becomes
        // kUnpackUnchanged, and kServerTook becomes kUnpackFailed.
        if (!Restore(m_packedFile)) {
            result = code == SyncResult::kUnchanged ? SyncResult::kUnpackUnchanged
                                                    : SyncResult::kUnpackFailed;
            CDailyLog::Instance().Write(
                u"CTaskDownloadFile::AfterProcessDownloadFile file error: upzip error.");
        }
    } else {
        // An empty packed file whose MD5 matched restores nothing: kServerTook maps to kNoFile,
        // and kUnchanged maps to kEmptyUnchanged.
        result =
            code == SyncResult::kServerTook ? SyncResult::kNoFile : SyncResult::kEmptyUnchanged;
    }
    // Reached on each path past the first check, so no packed file stays behind.
    CLocalFile::Delete(m_packedFile);
    return result;
}

bool CTaskDownloadFile::Restore(const std::u16string& packedFile) {
    return CPackedFile::UnpackFile(packedFile, Params().localPath);
}
