/*
 * Implements the shared steps of the whole-file sync tasks. Run posts the Begin event, lets the
 * subclass's Transfer do the work only when the task is not cancelled and the login has a qt, and
 * then posts the End event with the result. A subclass builds its request address with BuildUrl
 * and runs it through Exchange. Its completion callback first calls AcceptAnswer, then reads the
 * key-value answer with GetResponseResult or GetResponseFileContent into the Attempt it shares
 * with Exchange. FollowUp then turns the result into a server-state notification or, for a lost
 * login, cancels the worker's waiting tasks.
 */
#include "tasks/BaseTask.h"

#include "ConfigFileManager.h"
#include "common/HttpTransferEx.h"
#include "common/LocalFile.h"
#include "dispatch/WorkerThread.h"
#include "nimbo/Format.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "support/DailyLog.h"
#include "support/NetworkAnomalyReport.h"
#include "tasks/AccountRequests.h"
#include "ucenter/NoticeBoard.h"

namespace {

// The category number whose wrong-check-number exchanges Exchange reports as a network anomaly.
constexpr int kFavorites = 2;
// The longest URL BuildUrl returns; anything past it is cut off, and the end of the query, vt
// first, goes with it.
constexpr size_t kLongestUrl = 2083;
// The answer header that must echo the check number; Exchange requests it and AcceptAnswer reads
// it.
constexpr const char16_t* kCheckHeader = u"vt";
constexpr const char* kLineEnd = "\r\n";
// Marks the end of the key-value lines; the file content starts right after its four bytes.
constexpr const char* kEmptyLine = "\r\n\r\n";

// The value after key up to the next CR LF; false when the key is missing.
bool FindValue(std::string_view answer, std::string_view key, std::string& value) {
    // Only the first occurrence counts, and it may sit anywhere in the answer, even inside another
    // key's line.
    const size_t start = answer.find(key);
    if (start == std::string_view::npos) {
        return false;
    }
    const size_t from = start + key.size();
    const size_t end = answer.find(kLineEnd, from);
    // Without a CR LF after the key, the value runs to the end of the answer; for example,
    // "result=0\r\nmsg=hi" with the key "msg=" gives "hi".
    value = std::string(answer.substr(from, end == std::string_view::npos ? end : end - from));
    return true;
}

// Leading decimal digits with an optional sign; 0 without digits.
int DecimalOf(const std::string& text) {
    // strtol stops at the first non-digit, so "3\r" or "3abc" gives 3 and "" gives 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

CBaseTask::CBaseTask(FileTransferParams params, const LoginResultInfo& info,
                     const CDataCacheInfo& cache, TaskEventTemplate events, int32_t beginEvent,
                     int32_t endEvent)
    : m_params(std::move(params)),
      m_info(info),
      m_cache(cache),
      m_events(std::move(events)),
      m_beginEvent(beginEvent),
      m_endEvent(endEvent) {}

void CBaseTask::Run(CWorkerThread*) {
    PostEvent(m_beginEvent, 0);
    // A cancelled task or a login without qt skips Transfer and ends with kNoLogin (4); the Begin
    // event is posted either way, so every Begin has its End.
    const int result = IsCanceled() || m_info.qt.empty() ? SyncResult::kNoLogin : Transfer();
    PostEvent(m_endEvent, result);
}

void CBaseTask::PostEvent(int32_t event, intptr_t value) const {
    std::unique_ptr<TASKINFO> info = m_events.Make(event);
    PostTaskDone(info, value);
}

int CBaseTask::GetResponseResult(const char* data, int length, ServerMessage& message) {
    // Cleared first so that a caller never sees fields left over from an earlier answer when a key
    // is missing.
    message = ServerMessage();
    if (data == nullptr || length <= 0) {
        CDailyLog::Instance().Write(u"CBaseTask::GetResponseResult error, lpRetData error. %d", -1);
        return SyncResult::kHttpFailed;
    }
    const std::string_view answer(data, static_cast<size_t>(length));
    std::string value;
    if (!FindValue(answer, "result=", value)) {
        CDailyLog::Instance().Write(u"CBaseTask::GetResponseResult err=%d, msg=%s",
                                    SyncResult::kNoResult,
                                    nimbo::AnsiToWide(std::string(answer)).c_str());
        return SyncResult::kNoResult;
    }
    // A result line with no digits reads as 0, the same as a server result of 0.
    const int result = DecimalOf(value);
    CDailyLog::Instance().Write(u"CBaseTask::GetResponseResult server result=%d", result);
    // The link is read only together with a title; a ucurl line on its own is ignored.
    if (FindValue(answer, "uctitle=", value)) {
        message.title = nimbo::Utf8ToWide(value);
        if (FindValue(answer, "ucurl=", value)) {
            message.link = nimbo::Utf8ToWide(value);
        }
    }
    if (FindValue(answer, "msg=", value)) {
        message.text = nimbo::Utf8ToWide(value);
        // The message is marked for display for every result except kNoLogin (4).
        message.show = result != SyncResult::kNoLogin ? 1 : 0;
    }
    return result;
}

bool CBaseTask::GetResponseFileContent(const char* data, int length, const std::u16string& target,
                                       std::u16string& serverMd5) {
    // A null buffer or a non-positive length becomes an empty view, which then fails at the
    // server_md5 lookup.
    const std::string_view answer(data != nullptr ? data : "",
                                  data != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    std::string value;
    if (!FindValue(answer, "server_md5=", value)) {
        CDailyLog::Instance().Write(u"CBaseTask::GetResponseFileContent server_md5 error %d", -1);
        return false;
    }
    serverMd5 = nimbo::AnsiToWide(value);
    // The content is everything after the first blank line, so all key-value lines must come
    // before it.
    const size_t separator = answer.find(kEmptyLine);
    if (separator == std::string_view::npos) {
        CDailyLog::Instance().Write(u"CBaseTask::GetResponseFileContent no file content %d", -1);
        return false;
    }
    // The offset skips the four bytes of CR LF CR LF; for example, a blank line found at offset 40
    // makes the content start at 44, and an answer that ends there writes an empty file.
    if (!CLocalFile::Replace(target, answer.substr(separator + 4))) {
        CDailyLog::Instance().Write(u"CBaseTask::GetResponseFileContent: create file error.");
        return false;
    }
    return true;
}

std::u16string CBaseTask::BuildUrl(const char16_t* page, const std::u16string& sizeQuery,
                                   const std::u16string& param, int checkNumber) const {
    // The first configured sync server is used; with none, the URL starts with an empty host, as
    // in "/download.php?...".
    const std::vector<std::u16string> hosts = ConfigFileManager::Instance().SyncServers();
    const std::u16string host = hosts.empty() ? std::u16string() : hosts.front();
    // The optional category parameter brings its own '&', so an empty one leaves no stray
    // separator; the machine parameters come from the cache's versions, and the process and thread
    // ids go with every request.
    std::u16string url = nimbo::FormatWide(
        u"%s/%s?filetype=%d&%s%smodule_version=%s&zid=%s&%s&ppid=%d&tid=%d&vt=%d", host.c_str(),
        page, m_params.fileType, sizeQuery.c_str(), param.empty() ? u"" : (param + u"&").c_str(),
        m_params.moduleVersion.c_str(), m_info.orbZid.c_str(),
        BuildMachineParams(m_cache.GetVersions()).c_str(), static_cast<int>(GetCurrentProcessId()),
        static_cast<int>(GetCurrentThreadId()), checkNumber);
    if (url.size() > kLongestUrl) {
        url.resize(kLongestUrl);
    }
    return url;
}

bool CBaseTask::AcceptAnswer(int code, const char* data, int length, CHttpTransferEx& transfer,
                             Attempt& attempt, const char16_t* failureText) {
    if (code != CHttpTransferEx::kSuccess) {
        // An engine code from 0 to 99 counts as a send failure (-5), and any other non-success,
        // such as a 404 status, as an HTTP failure (-1); failureText is a format that takes the
        // engine code and then this result.
        attempt.code = code >= 0 && code <= 99 ? SyncResult::kSendFailed : SyncResult::kHttpFailed;
        CDailyLog::Instance().Write(failureText, code, attempt.code);
        return false;
    }
    char16_t echoed[32] = {};
    // A missing header leaves the buffer empty, which strtoll reads as 0.
    transfer.GetResponseHeader(kCheckHeader, echoed, 32);
    const long long answer = std::strtoll(nimbo::WideToUtf8(echoed).c_str(), nullptr, 10);
    // The server must answer with the check number plus the configured offset; with check number
    // 1000 and an offset of 7, vt must read 1007, and a plain 1000 fails.
    if (answer - static_cast<long long>(attempt.checkNumber) !=
        ConfigFileManager::Instance().SyncVtOffset()) {
        attempt.code = SyncResult::kWrongCheckNumber;
        // Kept for the anomaly report that Exchange writes after the run.
        attempt.rawAnswer.assign(data != nullptr ? data : "",
                                 data != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
        return false;
    }
    return true;
}

void CBaseTask::Exchange(CHttpTransferEx& transfer, Attempt& attempt, const char16_t* logName) {
    // Must be registered before the run, or AcceptAnswer would find no vt value.
    transfer.AddResponseHeader(kCheckHeader);
    // Runs the exchange on this thread; by the time it returns, the completion callback has filled
    // attempt.
    CHttpTransferEx::HttpThreadProc(&transfer);
    // Only a wrong check number in the favourites category (2) is reported; every other outcome is
    // left to the caller.
    if (attempt.code != SyncResult::kWrongCheckNumber || m_params.fileType != kFavorites) {
        return;
    }
    // The report is made of the request headers, the request body, a rule of 48 dashes, then the
    // answer headers and the raw answer.
    const std::string text = transfer.GetRequestHeaders() + kLineEnd + transfer.GetRequestBody() +
                             kLineEnd + std::string(48, '-') + kLineEnd +
                             transfer.GetResponseHeaders() + attempt.rawAnswer;
    ReportNetworkAnomaly(m_info, logName, text);
}

bool CBaseTask::IsBlocked() const {
    // A category is blocked when the server state holds a notice for it with a non-zero mark.
    const CDataCacheInfo::ServerState state = m_cache.GetServerState();
    const auto notice = state.notices.find(m_params.fileType);
    return notice != state.notices.end() && notice->second.mark != 0;
}

// The server's message travels as the category's notice of a server-state record; its show flag
// is not a block, so the notice carries no mark. A failed exchange of a category that is not
// blocked asks the notice board what it has to say about the service instead.
void CBaseTask::FollowUp(int code) {
    // A lost login posts no state; it only cancels the tasks the worker still holds.
    if (code == SyncResult::kLoginInvalid) {
        if (CWorkerThread* worker = GetWorker()) {
            worker->CancelAll();
        }
        return;
    }
    // Starts empty, so a blocked category's failure, or an answer without a message, posts an
    // empty state.
    auto state = std::make_unique<CDataCacheInfo::ServerState>();
    if (code == SyncResult::kSendFailed || code == SyncResult::kHttpFailed) {
        if (!IsBlocked()) {
            // The notice board's answer replaces the empty state.
            state = CNoticeBoard::Request();
        }
    } else if (!m_message.text.empty() || !m_message.title.empty()) {
        // The title and link travel in the state's two text fields, and the message text in the
        // category's notice.
        state->text1 = m_message.title;
        state->text2 = m_message.link;
        state->notices[m_params.fileType] = {m_message.text, 0};
    }
    PostNotification(kNotifyServerState, state);
}
