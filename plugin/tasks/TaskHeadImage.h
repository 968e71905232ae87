// The head picture task: announces the download (event 2012), fetches the picture into the
// account's "HeadImage.jpg", and reports the outcome (1 done, 0 failed) with notification 506,
// whose data is that number, and event 2013. Runs once on a worker thread.
#pragma once

#include <string>

#include "dispatch/Task.h"
#include "storage/LoginResultInfo.h"
#include "tasks/TaskEventTemplate.h"

class CTaskHeadImage : public CTask {
public:
    static constexpr int32_t kEventBegin = 2012;
    static constexpr int32_t kEventEnd = 2013;

    // info: a copy of the current account, whose data folder receives the picture.
    CTaskHeadImage(std::u16string url, const LoginResultInfo& info, TaskEventTemplate events);

    void Run(CWorkerThread* worker) override;

private:
    void PostEvent(int32_t event, intptr_t value) const;

    std::u16string m_url;
    LoginResultInfo m_info;
    TaskEventTemplate m_events;
};
