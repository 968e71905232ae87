// What the whole-file download and upload tasks share: the run that frames the transfer with its
// Begin and End events, the check for a login, the sync request URL, the exchange with its check
// number, the readers of the sync server's key-value answer, and the follow-up that hands the
// server's message, the notice board's notices or a lost login to the user-interface thread. A task
// runs once on the sync worker; it keeps its own copies of the parameters and the login
// information, and reaches the plug-in only by posting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DataCacheInfo.h"
#include "dispatch/Task.h"
#include "storage/LoginResultInfo.h"
#include "tasks/FileTransferParams.h"
#include "tasks/TaskEventTemplate.h"

class CHttpTransferEx;

// The result codes of a whole-file task (the value of its End event).
namespace SyncResult {
inline constexpr int kServerTook = 0;     // server result 0 (upload: also 2)
inline constexpr int kServerTookToo = 2;  // server result 2
inline constexpr int kUnchanged = 3;      // server result 3
inline constexpr int kNoFile = 1;         // upload: nothing to pack; download: empty content
inline constexpr int kNoLogin = 4;
inline constexpr int kBlocked = 5;
inline constexpr int kHttpFailed = -1;
inline constexpr int kLoginInvalid = -2;
inline constexpr int kSendFailed = -5;
inline constexpr int kBadContent = -8;
inline constexpr int kUnpackUnchanged = -9;
inline constexpr int kEmptyUnchanged = -10;
inline constexpr int kUnpackFailed = -11;
inline constexpr int kNoResult = -12;
inline constexpr int kWrongCheckNumber = -15;
}  // namespace SyncResult

class CBaseTask : public CTask {
public:
    // The server's message about one category, with its title and link.
    struct ServerMessage {
        std::u16string text;
        int show = 0;
        std::u16string title;
        std::u16string link;
    };

    // Reads "result=", "uctitle=", "ucurl=" and "msg=" (UTF-8) into message; -1 without data,
    // -12 without a result line. Writes the daily log as it goes.
    static int GetResponseResult(const char* data, int length, ServerMessage& message);
    // Reads "server_md5=" and writes the content after the first empty line into target.
    static bool GetResponseFileContent(const char* data, int length, const std::u16string& target,
                                       std::u16string& serverMd5);

    void Run(CWorkerThread* worker) final;

protected:
    // The outcome of one exchange with the sync server as the completion callback left it.
    struct Attempt {
        int code = SyncResult::kSendFailed;
        int checkNumber = 0;
        std::u16string serverMd5;
        std::string rawAnswer;  // kept only when the check number failed
    };

    CBaseTask(FileTransferParams params, const LoginResultInfo& info, const CDataCacheInfo& cache,
              TaskEventTemplate events, int32_t beginEvent, int32_t endEvent);

    // The transfer after the login check; its result goes into the End event.
    virtual int Transfer() = 0;

    // The server's address for a request of page ("download.php", "upload.php") with the query
    // that follows the file type: sizeQuery (upload: "filesize=%d&"), the category's parameter,
    // the module version, the account and this machine, the check number.
    std::u16string BuildUrl(const char16_t* page, const std::u16string& sizeQuery,
                            const std::u16string& param, int checkNumber) const;
    // Runs transfer (with "vt" requested); afterwards, for a wrong check number, the report text
    // is offered for the favourites under logName.
    void Exchange(CHttpTransferEx& transfer, Attempt& attempt, const char16_t* logName);
    // What both completion callbacks do first: an engine result other than 200 gives -5 (0 to
    // 99) or -1 and writes failureText (engine code, result) to the daily log; a vt header that
    // does not echo the check number with the shared offset gives -15 and keeps the raw answer.
    // True when the answer may be read.
    static bool AcceptAnswer(int code, const char* data, int length, CHttpTransferEx& transfer,
                             Attempt& attempt, const char16_t* failureText);

    // -2: the login is lost and the waiting tasks are cancelled. -5 and -1: the notice board's
    // result, or an empty message for a blocked category. Else the server's message.
    void FollowUp(int code);
    bool IsBlocked() const;

    const FileTransferParams& Params() const { return m_params; }
    const LoginResultInfo& Info() const { return m_info; }
    const CDataCacheInfo& Cache() const { return m_cache; }
    TaskEventTemplate& Events() { return m_events; }
    ServerMessage& Message() { return m_message; }

private:
    void PostEvent(int32_t event, intptr_t value) const;

    FileTransferParams m_params;
    LoginResultInfo m_info;
    const CDataCacheInfo& m_cache;
    TaskEventTemplate m_events;
    int32_t m_beginEvent;
    int32_t m_endEvent;
    ServerMessage m_message;
};
