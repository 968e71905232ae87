// A unit of background work: created by the component that requests it, queued on a worker, run
// once on that worker's thread (or on the caller's thread through RunNow) and then deleted by the
// worker. A task reaches the plug-in's objects only by posting messages to its worker's owner
// window. The cancel flag may be set from any thread while the task runs or waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "dispatch/TaskInfo.h"
#include "nimbo/WinTypes.h"

class CWorkerThread;

// The messages a worker's tasks post to its owner window.
inline constexpr UINT WM_TASK_NOTIFY = 0x5501;  // notification: type, data
inline constexpr UINT WM_TASK_DONE = 0x5502;    // finished task: TASKINFO, result record

// The notifications (WM_TASK_NOTIFY) by type.
enum TaskNotifyType : int {
    kNotifyAccountKey = 500,
    kNotifyServerState = 501,
    kNotifyFileSyncInfo = 502,
    kNotifyCaptcha = 503,
    kNotifyCookieCheck = 504,
    kNotifyEnrol = 505,
    kNotifyHeadImage = 506,
    kNotifyLoginInvalid = 507,
    kNotifyHeadPictureUrl = 508,
    kNotifyLoginResult = 509,
    kNotifySyncRefresh = 510,
};

class CTask {
public:
    CTask() = default;
    virtual ~CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // The work itself; worker is the one running the task, also when it runs through RunNow.
    virtual void Run(CWorkerThread* worker) = 0;

    void Cancel() { m_canceled.store(1); }
    bool IsCanceled() const { return m_canceled.load() != 0; }

    // The worker the task was handed to; null before that.
    CWorkerThread* GetWorker() const { return m_worker.load(); }

protected:
    // Posts to the owner window of the task's worker. FALSE when there is no worker, no window,
    // or the window is gone: whatever the message carries then stays the sender's to free.
    BOOL PostToOwner(UINT message, WPARAM wParam, LPARAM lParam) const;
    // A notification (WM_TASK_NOTIFY) of the given type; data stays the sender's when it fails.
    BOOL PostNotification(int type, intptr_t data) const;
    // A notification carrying a heap record: the window's handler takes the record when the post
    // succeeds; when it fails, record keeps it, so the sender frees it.
    template <class Record>
    bool PostNotification(int type, std::unique_ptr<Record>& record) const {
        if (!PostNotification(type, reinterpret_cast<intptr_t>(record.get()))) {
            return false;
        }
        record.release();
        return true;
    }
    // Posts WM_TASK_DONE: the window raises the event info carries and deletes info; the result
    // record is its receivers'. When the post fails, info keeps the record for the sender.
    bool PostTaskDone(std::unique_ptr<TASKINFO>& info, intptr_t result) const;

private:
    friend class CWorkerThread;
    void BindTo(CWorkerThread* worker) { m_worker.store(worker); }

    std::atomic<CWorkerThread*> m_worker{nullptr};
    std::atomic<int> m_canceled{0};
};
