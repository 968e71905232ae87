/*
 * Downloads the account key between a begin event and an end event. The key travels as a new heap
 * string in the notification, or 0 on failure, and the end event's value mirrors that outcome as 1
 * or 0.
 */
#include "tasks/TaskDownloadKey.h"

#include <memory>
#include <string>

#include "tasks/AccountKeyDownloader.h"

CTaskDownloadKey::CTaskDownloadKey(const LoginResultInfo& info, TaskEventTemplate events)
    : m_info(info), m_events(std::move(events)) {}

void CTaskDownloadKey::Run(CWorkerThread*) {
    PostEvent(kEventBegin, 0);
    CAccountKeyDownloader downloader;
    const bool downloaded = downloader.Download(DataServerUrl(), m_info.qt);
    if (downloaded) {
        auto key = std::make_unique<std::string>(downloader.Key());
        PostNotification(kNotifyAccountKey, key);
    } else {
        PostNotification(kNotifyAccountKey, 0);
    }
    PostEvent(kEventEnd, downloaded ? 1 : 0);
}

// Each event gets a fresh TASKINFO from the template, so events never share parameters.
void CTaskDownloadKey::PostEvent(int32_t event, intptr_t value) const {
    std::unique_ptr<TASKINFO> info = m_events.Make(event);
    PostTaskDone(info, value);
}
