// The head-shot task: asks the account server for the head picture URL of an account and posts
// it with notification 508 as a new std::u16string that the receiver deletes (empty when the
// answer carried none). A failed exchange posts nothing. Runs once on a worker thread.
#pragma once

#include <string>

#include "dispatch/Task.h"
#include "storage/LoginResultInfo.h"

class CHttpTransferEx;

class CTaskHeadShot : public CTask {
public:
    // info: a copy of the current account; machineParams: the text BuildMachineParams gives.
    CTaskHeadShot(const LoginResultInfo& info, std::u16string machineParams);

    void Run(CWorkerThread* worker) override;

private:
    static void OnTransfer(int code, const char* data, int length, void* task,
                           CHttpTransferEx* transfer);

    LoginResultInfo m_info;
    std::u16string m_machineParams;
};
