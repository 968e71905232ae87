// The picture-code task: fetches a new picture code for its record (the picture and its "sc"
// token) and hands the record back with notification 503, also when the fetch failed. Runs once
// on a worker thread; its record leaves with the notification and is then the receiver's.
#pragma once

#include <memory>
#include <string>

#include "dispatch/Task.h"
#include "tasks/LoginTaskRecord.h"

class CHttpTransferEx;

class CTaskCaptcha : public CTask {
public:
    // The longest picture-code token kept.
    static constexpr int kLongestToken = 259;

    CTaskCaptcha(std::unique_ptr<LoginTaskRecord> record, std::u16string machineParams);

    void Run(CWorkerThread* worker) override;

private:
    static void OnTransfer(int code, const char* data, int length, void* task,
                           CHttpTransferEx* transfer);

    std::unique_ptr<LoginTaskRecord> m_record;
    std::u16string m_machineParams;
};
