/*
 * Downloads the head picture between a begin event and an end event. The single 1-or-0 outcome is
 * used both as the notification's data and as the end event's value.
 */
#include "tasks/TaskHeadImage.h"

#include "tasks/NetworkTest.h"

CTaskHeadImage::CTaskHeadImage(std::u16string url, const LoginResultInfo& info,
                               TaskEventTemplate events)
    : m_url(std::move(url)), m_info(info), m_events(std::move(events)) {}

void CTaskHeadImage::Run(CWorkerThread*) {
    PostEvent(kEventBegin, 0);
    const int outcome = DownloadHeadPicture(m_url, m_info.appUserDataPath) ? 1 : 0;
    PostNotification(kNotifyHeadImage, outcome);
    PostEvent(kEventEnd, outcome);
}

void CTaskHeadImage::PostEvent(int32_t event, intptr_t value) const {
    std::unique_ptr<TASKINFO> info = m_events.Make(event);
    PostTaskDone(info, value);
}
