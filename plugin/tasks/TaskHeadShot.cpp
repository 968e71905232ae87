#include "tasks/TaskHeadShot.h"

#include <memory>

#include "common/HttpTransferEx.h"
#include "support/DailyLog.h"
#include "tasks/AccountAnswers.h"
#include "tasks/AccountRequests.h"

CTaskHeadShot::CTaskHeadShot(const LoginResultInfo& info, std::u16string machineParams)
    : m_info(info), m_machineParams(std::move(machineParams)) {}

// Asks for the head picture URL of the account's orbZid. The exchange runs directly on this
// worker, and OnTransfer posts the URL it reads.
void CTaskHeadShot::Run(CWorkerThread*) {
    const std::u16string url = BuildHeadShotUrl(m_info.orbZid, m_machineParams);
    std::unique_ptr<CHttpTransferEx> transfer =
        CHttpTransferEx::Create(url.c_str(), &CTaskHeadShot::OnTransfer, this);
    transfer->AddResponseHeader(u"sc");
    CHttpTransferEx::HttpThreadProc(transfer.get());
}

void CTaskHeadShot::OnTransfer(int code, const char* data, int length, void* task,
                               CHttpTransferEx*) {
    // A failed exchange is only logged, and no notification follows.
    if (code != CHttpTransferEx::kSuccess) {
        CDailyLog::Instance().Write(u"CTransferMgr::Upgrade error: http ret %d.", code);
        return;
    }
    // An empty body also posts nothing.
    if (data == nullptr || length <= 0) {
        return;
    }
    // The body is read in place as a view of its length; the heap string leaves with the
    // notification.
    auto url = std::make_unique<std::u16string>(
        ReadHeadShotAnswer(std::string_view(data, static_cast<size_t>(length))));
    static_cast<CTaskHeadShot*>(task)->PostNotification(kNotifyHeadPictureUrl, url);
}
