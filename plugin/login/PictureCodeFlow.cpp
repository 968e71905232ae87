/*
 * Start queues a CTaskCaptcha for a record, and its result comes back to OnPicture. OnPicture asks
 * the owner's window for the code; on a typed code, Resend queues a CTaskLogin. The record's
 * unique_ptr moves on to a task, the window or EndWithoutResend.
 */
#include "login/PictureCodeFlow.h"

#include "DataCacheInfo.h"
#include "tasks/AccountAnswers.h"
#include "tasks/AccountRequests.h"
#include "tasks/LoginTaskRecord.h"
#include "tasks/TaskCaptcha.h"
#include "tasks/TaskLogin.h"

namespace {

// What ends the flow when no worker takes the next task of record: its account with 9998.
std::unique_ptr<LoginTaskRecord> NotStarted(const LoginTaskRecord& record) {
    // Made before the record moves into a task, because a failed StartTask deletes the task and
    // the record with it. The copy keeps the account and mode so the flow can still end.
    auto copy = std::make_unique<LoginTaskRecord>(record.loginInfo);
    copy->mode = record.mode;
    copy->loginInfo.errorCode = kAccountNotStarted;
    return copy;
}

}  // namespace

CPictureCodeFlow::CPictureCodeFlow(IOwner& owner, CDataCacheInfo& cache)
    : m_owner(owner), m_cache(cache) {}

bool CPictureCodeFlow::IsNeededFor(int errorCode) {
    return errorCode == kAccountCaptchaNeeded || errorCode == kAccountCaptchaWrong;
}

void CPictureCodeFlow::Start(std::unique_ptr<LoginTaskRecord> record) {
    // The previous error, in record and cache, and any old picture are cleared before a new
    // picture is fetched.
    record->loginInfo.errorCode = 0;
    m_cache.SetLastErrorCode(0);
    record->SetPicture(nullptr, 0);
    const std::unique_ptr<LoginTaskRecord> notStarted = NotStarted(*record);
    const std::u16string machineParams = BuildMachineParams(m_cache.GetVersions());
    if (m_owner.StartTask(std::make_unique<CTaskCaptcha>(std::move(record), machineParams))) {
        return;
    }
    // Without a worker the flow ends with 9998 (kAccountNotStarted), in the cache and in the copy
    // made above.
    m_cache.SetLastErrorCode(kAccountNotStarted);
    m_owner.EndWithoutResend(*notStarted);
}

// A picture that did not come, or a record no window asked for, ends the flow with its error.
void CPictureCodeFlow::OnPicture(std::unique_ptr<LoginTaskRecord> record) {
    if (!record) {
        return;
    }
    // Only an error-free record that names a requesting window is shown. Any other record goes
    // straight to EndWithoutResend with the error it carries.
    if (record->loginInfo.errorCode == 0 && record->requester != 0) {
        const int answer = m_owner.AskPictureCode(record->requester, *record);
        // The picture is dropped once the window has answered, whatever the answer.
        record->SetPicture(nullptr, 0);
        if (answer == 1) {
            Resend(std::move(record));
            return;
        }
        if (answer == 2) {
            record.release();  // the window holds it until it asks for the next picture
            return;
        }
        // Any answer other than 1 or 2 counts as closed, stored in the record and in the cache.
        record->loginInfo.errorCode = kAccountCaptchaClosed;
        m_cache.SetLastErrorCode(kAccountCaptchaClosed);
    }
    m_owner.EndWithoutResend(*record);
}

void CPictureCodeFlow::Resend(std::unique_ptr<LoginTaskRecord> record) {
    // A login is resent marked with successMark 2. A registration is resent carrying
    // kAccountCaptchaClosed with its message cleared.
    if (record->mode == LoginTaskRecord::kModeLogin) {
        record->loginInfo.successMark = 2;
    } else {
        record->loginInfo.errorCode = kAccountCaptchaClosed;
        record->loginInfo.errorMessage.clear();
    }
    const std::unique_ptr<LoginTaskRecord> notStarted = NotStarted(*record);
    if (m_owner.StartTask(std::make_unique<CTaskLogin>(std::move(record)))) {
        return;
    }
    // A failed resend ends with the copy's 9998, since the record went down with the task.
    m_owner.EndWithoutResend(*notStarted);
}
