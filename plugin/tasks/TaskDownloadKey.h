// The account-key task: announces the download (event 2004), fetches the server's stamp and the
// account's key for the cookies of its account copy, and posts notification 500 with a new
// std::string holding the decoded key (the receiver deletes it), or with 0 when a step failed,
// then event 2005 with 1 or 0. Runs once on a worker thread.
#pragma once

#include "dispatch/Task.h"
#include "storage/LoginResultInfo.h"
#include "tasks/TaskEventTemplate.h"

class CTaskDownloadKey : public CTask {
public:
    static constexpr int32_t kEventBegin = 2004;
    static constexpr int32_t kEventEnd = 2005;

    CTaskDownloadKey(const LoginResultInfo& info, TaskEventTemplate events);

    void Run(CWorkerThread* worker) override;

private:
    void PostEvent(int32_t event, intptr_t value) const;

    LoginResultInfo m_info;
    TaskEventTemplate m_events;
};
